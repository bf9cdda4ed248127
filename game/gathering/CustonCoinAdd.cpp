/*
 * Gives its resource once and remembers that through a saved key. Start removes the piece if the
 * key exists; otherwise the first touch by the player raises the gain, saves the key and lets the
 * piece fly to the player before it is destroyed.
 */
#include "game/gathering/CustonCoinAdd.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"

namespace tw::game {

TW_REGISTER_COMPONENT(CustonCoinAdd);

void CustonCoinAdd::Reflect(Fields& f) {
  f("customCoinType", customCoinType)("_coinObj", _coinObj)("_canTrigger", _canTrigger);
}

void CustonCoinAdd::Validate(ContentIssues& issues) const {
  if (!_coinObj) issues.Error("_coinObj", "the special pickup needs its visible piece");
}

void CustonCoinAdd::Start() {
  // Only the presence of the key counts, not its value.
  if (Prefs::HasKey(SaveKeys::CustomCoin(customCoinType))) {
    if (Transform* coin = _coinObj.get()) Destroy(coin->gameObject());
    _canTrigger = false;
  } else {
    _canTrigger = true;
  }
}

void CustonCoinAdd::OnTriggerEnter(Collider& other) {
  std::string key = SaveKeys::CustomCoin(customCoinType);
  if (!_canTrigger || !other.gameObject()->CompareTag(Constants::Tags::Player) || Prefs::HasKey(key)) return;
  _canTrigger = false;  // one touch, even if the body enters again during the flight
  EventManager::AddCoinAction(customCoinType, 1);
  // Set before the flight, so the pickup counts as taken even if the jump never finishes.
  Prefs::SetInt(key, 1);
  Transform* coin = _coinObj.get();
  if (!coin) {
    SetEnabled(false);
    return;
  }
  Tweens::Kill(coin);
  // Both objects may be gone when the jump ends, so the callback holds references it can check.
  ObjectRef<GameObject> piece(coin->gameObject());
  ObjectRef<CustonCoinAdd> self(this);
  Tweens::Jump(coin, other.transform()->position() + Vec3(0, 1.5f, 0), 1, 1, 0.5f).OnComplete([piece, self] {
    if (GameObject* g = piece.get()) Destroy(g);
    if (CustonCoinAdd* s = self.get()) s->SetEnabled(false);
  });
}

}  // namespace tw::game
