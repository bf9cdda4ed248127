#pragma once
// One-time hints. A hint shows its text in the panel and freezes the player; most close with a tap
// half a second later. At the very first start the opening pair plays: it stays up until the
// first enemy (shown at its end) dies and asks for the next hint.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"
#include "game/frame/TutorialData.h"

namespace tw::game {

class TutorialManager : public Behaviour {
  TW_COMPONENT(TutorialManager)
 public:
  ObjectRef<Text> _tutorialText;
  ObjectRef<GameObject> _textPanelUI;
  ObjectRef<GameObject> _firtsNPC;  // shown at the end of the opening; its death ends it
  bool _canSkip = false;            // a tap closes the panel
  std::vector<TutorialData> tutorialDataList;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void TutorialManagerAction(TutorialType tutorialType);
  void TutorialEndAction(TutorialType endTutorialType);

  // The record of a hint, or null when the scene lists none.
  TutorialData* DataFor(TutorialType type);

 private:
  Sequence Opening();
  Sequence SkippableLater();
  // The opening waits for the first enemy's death; without one it closes with a tap like any hint.
  bool OpeningHeld() const { return static_cast<bool>(_firtsNPC); }
  SequenceHandle skipLater_;
  Subscriptions subs_;
};

}  // namespace tw::game
