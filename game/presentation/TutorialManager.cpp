/*
 * Shows each listed hint at most once across runs, in a shared text panel that holds the player
 * still until it closes. A request arrives as an event; TutorialManagerAction finds its record,
 * and the record's statue flag, backed by a saved key, keeps it from showing twice. Awake loads
 * those flags, and Start plays the opening pair if the start hint was never shown. Closing also
 * goes through the event manager: Update turns a tap into an end event, and TutorialEndAction
 * hides the panel and frees the player.
 */
#include "game/presentation/TutorialManager.h"

#include <set>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TutorialManager);

void TutorialManager::Reflect(Fields& f) {
  f("_tutorialText", _tutorialText)("_textPanelUI", _textPanelUI)("_firtsNPC", _firtsNPC)("_canSkip", _canSkip);
  f("tutorialDataList", tutorialDataList);
}

void TutorialManager::Validate(ContentIssues& issues) const {
  std::set<TutorialType> seen;
  for (size_t i = 0; i < tutorialDataList.size(); ++i) {
    const std::string at = "TutorialManager.tutorialDataList[" + std::to_string(i) + "]";
    if (tutorialDataList[i].playerPrefKey == TutorialType::not_) issues.Error(at + ".playerPrefKey", "expected a hint");
    if (!seen.insert(tutorialDataList[i].playerPrefKey).second)
      issues.Error(at + ".playerPrefKey", "the hint is listed twice; only the first would ever show");
  }
}

TutorialData* TutorialManager::DataFor(TutorialType type) {
  for (TutorialData& d : tutorialDataList)
    if (d.playerPrefKey == type) return &d;
  return nullptr;
}

void TutorialManager::Awake() {
  for (TutorialData& d : tutorialDataList) {
    const std::string key = SaveKeys::Tutorial(d.playerPrefKey);
    d.statue = Prefs::GetInt(key, 0) == 1;
    // Anything but 1 counts as unseen and is stored back as 0, so every listed hint has a key from
    // here on.
    if (!d.statue) Prefs::SetInt(key, 0);
  }
}

void TutorialManager::OnEnable() {
  subs_.Add<&TutorialManager::TutorialManagerAction>(EventManager::OnTutorialManagerAction, this);
  subs_.Add<&TutorialManager::TutorialEndAction>(EventManager::OnTutorialEndAction, this);
}
void TutorialManager::OnDisable() { subs_.Clear(); }

void TutorialManager::Start() {
  if (Prefs::GetInt(SaveKeys::Tutorial(TutorialType::start), 0) == 0) {
    StartSequence(Opening());
    return;
  }
  // A run that ended during the opening: the first enemy comes back, so its death still ends it.
  const TutorialData* shown = DataFor(TutorialType::enemyShow);
  const TutorialData* next = DataFor(TutorialType::woodShow);
  if (shown && shown->statue && next && !next->statue)
    if (GameObject* npc = _firtsNPC.get()) npc->SetActive(true);
}

Sequence TutorialManager::Opening() {
  _canSkip = false;
  // Sent as an event, so it reaches TutorialManagerAction only through the subscription made in
  // OnEnable.
  EventManager::TutorialManagerActionAction(TutorialType::start);
  co_await Wait(2);
  EventManager::TutorialManagerActionAction(TutorialType::enemyShow);
  co_await Wait(0.5);
  if (GameObject* npc = _firtsNPC.get()) npc->SetActive(true);
}

Sequence TutorialManager::SkippableLater() {
  co_await Wait(0.5);
  _canSkip = true;
}

void TutorialManager::TutorialManagerAction(TutorialType tutorialType) {
  TutorialData* d = DataFor(tutorialType);
  if (!d) {
    log::debug("tutorial: no hint '{}' in this scene", Name(tutorialType));
    return;
  }
  if (d->statue) return;
  if (GameObject* panel = _textPanelUI.get()) panel->SetActive(true);
  EventManager::PlayerMovementAction(false);
  // Saved when the hint opens, not when it closes: quitting with the panel still up counts as
  // seen.
  Prefs::SetInt(SaveKeys::Tutorial(tutorialType), 1);
  if (Transform* look = d->cameraLookTransform.get()) EventManager::ShowAreaCamAction(look);
  if (Text* t = _tutorialText.get()) t->text = d->text;
  d->statue = true;
  // Stops the previous hint's half-second timer, which could otherwise set _canSkip while an
  // opening hint has to stay up.
  StopSequence(skipLater_);
  const bool opening = tutorialType == TutorialType::start || tutorialType == TutorialType::enemyShow;
  if (opening && OpeningHeld())
    _canSkip = false;
  else
    skipLater_ = StartSequence(SkippableLater());
}

void TutorialManager::Update() {
  if (_canSkip && Input::PointerPressedThisFrame()) {
    // Cleared before the event goes out, so one tap sends one end.
    _canSkip = false;
    EventManager::TutorialEndAction(TutorialType::not_);
  }
}

// The hint named by the event is ignored: there is one panel, and whichever end arrives closes it.
void TutorialManager::TutorialEndAction(TutorialType) {
  if (GameObject* panel = _textPanelUI.get()) panel->SetActive(false);
  EventManager::PlayerMovementAction(true);
}

}  // namespace tw::game
