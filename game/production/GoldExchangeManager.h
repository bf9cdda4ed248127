#pragma once
// The gold exchange's sell panel: one row per sellable resource, each with a slider choosing how
// many units to sell, the units and the gold they fetch, and an exchange button. Only whole
// batches sell (`exchangeStat[0]` units give `exchangeStat[1]` gold); the rest stays with the
// player. A row tied to a build area shows once that area is built; the amatis, azure and old
// tree rows once the pickaxe has been upgraded.
#include <array>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
class Image;
class Slider;
class Button;
class ScrollView;
}  // namespace tw

namespace tw::game {

class StoneData;
class CollectData;
class MainDataSO;
class BackPackDataSO;

class GoldExchangeManager : public Behaviour {
  TW_COMPONENT(GoldExchangeManager)
 public:
  struct ExchangeDataSlider {
    bool statue = false;  // unlocked
    ObjectRef<GameObject> panel;
    ObjectRef<Button> exchangeButton;
    StoneType coinType = StoneType::not_;
    ObjectRef<Text> takeValueText;
    ObjectRef<Text> giveValueText;
    ObjectRef<Image> coinImage;
    int sliderValue = 0;
    ObjectRef<Slider> slider;
    int giveValue = 0;
    int takeValue = 0;
    int id = 0;
    ObjectOpenCloseType openCloseType = ObjectOpenCloseType::not_;
    std::vector<int> exchangeStat{0, 0};  // [0] units per batch, [1] gold per batch

    ExchangeDataSlider() = default;
    ExchangeDataSlider(StoneType type, Image* image, Text* takeText, int sv, int give, int take, std::vector<int> stat,
                       Slider* s, Text* giveText, int i, bool unlocked, GameObject* row, ObjectOpenCloseType area,
                       Button* button)
        : statue(unlocked), panel(row), exchangeButton(button), coinType(type), takeValueText(takeText),
          giveValueText(giveText), coinImage(image), sliderValue(sv), slider(s), giveValue(give), takeValue(take),
          id(i), openCloseType(area), exchangeStat(std::move(stat)) {}
    void Reflect(Fields& f) {
      f("statue", statue)("panel", panel)("exchangeButton", exchangeButton)("coinType", coinType);
      f("takeValueText", takeValueText)("giveValueText", giveValueText)("coinImage", coinImage);
      f("sliderValue", sliderValue)("slider", slider)("giveValue", giveValue)("takeValue", takeValue)("id", id);
      f("openCloseType", openCloseType)("exchangeStat", exchangeStat);
    }
    int units() const { return exchangeStat.size() > 0 ? exchangeStat[0] : 0; }
    int gold() const { return exchangeStat.size() > 1 ? exchangeStat[1] : 0; }
  };

  StoneData* _stoneDataSO = nullptr;
  CollectData* _collectDataSO = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<GameObject> _sellItemPanel;
  ObjectRef<ScrollView> _panelScrollRect;
  bool _textFlag = true;
  BackPackDataSO* _backPackDataSO = nullptr;
  std::vector<ExchangeDataSlider> exchangeDataList;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void SliderAction(const std::string& type);
  void ExchangeActionButton(const std::string& type);
  void DataSet(int ID);

  void SellItemPanelOpenCloseAction(bool statue);
  void BuildSomthingAction(ObjectOpenCloseType openCloseType, int buildID);
  void GeneralUpgradeAction(UpgradeType upgradeType);
  void TowerTransitionAction(int towerID);

  // "wood" -> wood ... as the rows' controls name them; any other name is `not`.
  static StoneType TypeFromName(const std::string& name);
  int CoinCount(StoneType type) const;
  ExchangeDataSlider* RowFor(StoneType type);

 private:
  static bool IsSpecial(StoneType type);
  bool SpecialRowOpen(const ExchangeDataSlider& row) const;
  void ResetRow(ExchangeDataSlider& row);
  void ShowRow(ExchangeDataSlider& row, bool on);
  void RefreshSpecialRows();
  void SetMaximum(ExchangeDataSlider& row);
  void UpdateScrolling();
  void Pulse(Text* t);
  Sequence UnlockLaterRows();

  Subscriptions subs_;
};

}  // namespace tw::game
