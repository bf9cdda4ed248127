#pragma once
// The gain popup: "+" and the amount with the resource's icon, shown for 0.6 s on every gain.
// There is one popup; a newer gain rewrites it.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class StoneData;

class AddCoinTextManager : public Behaviour {
  TW_COMPONENT(AddCoinTextManager)
 public:
  struct TextClass {
    ObjectRef<Image> image;
    ObjectRef<Text> text;
    void Reflect(Fields& f) { f("image", image)("text", text); }
  };

  StoneData* _stoneDataSO = nullptr;
  ObjectRef<Text> _uiObj;
  ObjectRef<Transform> _player;
  std::vector<TextClass> _imageList;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void AddCoinAction(StoneType stoneType, int addCoinValue);

 private:
  Sequence HideLater();
  Subscriptions subs_;
};

}  // namespace tw::game
