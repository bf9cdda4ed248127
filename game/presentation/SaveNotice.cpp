/*
 * Shows one line of text in a panel, either for a limited time or until Hide is called. Start
 * hides the panel first and then shows the store's startup notice, if there is one.
 */
#include "game/presentation/SaveNotice.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SaveNotice);

void SaveNotice::Reflect(Fields& f) {
  f("_noticePanel", _noticePanel)("_noticeText", _noticeText)("_showSeconds", _showSeconds);
  f.Method("Hide", this, &SaveNotice::Hide);
}

void SaveNotice::Start() {
  if (GameObject* p = _noticePanel.get()) p->SetActive(false);
  const std::string& notice = Prefs::Store().startupNotice();
  if (!notice.empty()) Show(notice, _showSeconds);
}

void SaveNotice::Show(const std::string& text, float seconds) {
  if (Text* t = _noticeText.get()) t->text = text;
  if (GameObject* p = _noticePanel.get()) p->SetActive(true);
  // A timer left from an earlier line would close the new one too soon: an 8 second notice
  // replaced after 5 seconds would take its successor down 3 seconds later.
  StopSequence(hide_);
  if (seconds > 0) hide_ = StartSequence(HideLater(seconds));
}

void SaveNotice::Hide() {
  StopSequence(hide_);
  if (GameObject* p = _noticePanel.get()) p->SetActive(false);
}

Sequence SaveNotice::HideLater(float seconds) {
  co_await WaitRealtime(seconds);
  if (GameObject* p = _noticePanel.get()) p->SetActive(false);
}

void SaveNotice::Update() {
  const bool failing = Prefs::Store().writeFailing();
  // Acts only when the failing state changes, so the panel is not shown again every frame.
  if (failing && !writeNoticeUp_) Show(kWriteFailing, 0);
  if (!failing && writeNoticeUp_) Hide();
  writeNoticeUp_ = failing;
}

}  // namespace tw::game
