/*
 * Answers each gain event by rewriting one shared text object and switching it on, then hands over
 * to a timed sequence that switches it off. The handler runs only while the component is enabled,
 * because OnEnable subscribes it and OnDisable releases it. The icon comes from the stone data
 * asset, which Awake takes from SOShare when none was assigned.
 */
#include "game/gathering/AddCoinTextManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/components/Camera.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SOShare.h"
#include "game/frame/StoneData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(AddCoinTextManager);

void AddCoinTextManager::Reflect(Fields& f) {
  f("_stoneDataSO", _stoneDataSO)("_uiObj", _uiObj)("_player", _player)("_imageList", _imageList);
}

void AddCoinTextManager::Validate(ContentIssues& issues) const {
  if (!_uiObj) issues.Error("_uiObj", "the popup needs its text object");
}

void AddCoinTextManager::Awake() {
  if (GameObject* p = world().FindWithTag(Constants::Tags::Player)) _player = p->transformPtr();
  if (!_stoneDataSO)
    if (SOShare* s = SOShare::Find()) _stoneDataSO = s->mainStoneData;
}

void AddCoinTextManager::OnEnable() { subs_.Add<&AddCoinTextManager::AddCoinAction>(EventManager::OnAddCoinAction, this); }
void AddCoinTextManager::OnDisable() { subs_.Clear(); }

void AddCoinTextManager::AddCoinAction(StoneType stoneType, int addCoinValue) {
  Text* text = _uiObj.get();
  if (!text) return;
  StoneDataList* entry = _stoneDataSO ? _stoneDataSO->StoneDataReturner(stoneType) : nullptr;
  Transform* t = text->transform();
  // The icon is expected on the text's first child. Without stone data, an entry or an image
  // there, the amount is still shown and the old sprite stays.
  if (entry && t->childCount() > 0)
    if (auto* img = t->GetChild(0)->gameObject()->GetComponent<Image>()) img->sprite = entry->stoneImage;
  text->text = "+" + std::to_string(addCoinValue);
  text->gameObject()->SetActive(true);
  // A popup floating in the world turns to the camera; one on a screen canvas is already flat.
  Canvas* canvas = text->gameObject()->GetComponentInParent<Canvas>();
  Camera* cam = Camera::Main(world());
  if (cam && canvas && canvas->renderMode == CanvasMode::world) {
    Vec3 along = t->position() - cam->transform()->position();
    // A popup exactly at the camera's position has no direction; normalizing that zero vector
    // would give an invalid rotation.
    if (glm::length(along) > 1e-6f) t->SetRotation(LookRotation(glm::normalize(along), kUp));
  }
  StartSequence(HideLater());
}

Sequence AddCoinTextManager::HideLater() {
  co_await Wait(0.6);
  // The reference is read again after the wait, since the text may have been destroyed meanwhile.
  if (Text* text = _uiObj.get()) text->gameObject()->SetActive(false);
}

}  // namespace tw::game
