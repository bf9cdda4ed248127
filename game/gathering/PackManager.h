#pragma once
// The backpack panel: how many units of each resource the player holds, the fill against the
// capacity, and two ways to throw resources away (sliders with one sell button, or select a
// type and empty it into the trash). Units leave through MoneyDropAction; nothing is paid back.
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"
#include "game/gathering/StoneTypesForText.h"

namespace tw::game {

class MainDataSO;
class CollectData;
class StoneData;
class BackPackDataSO;
class SOShare;

class PackManager : public Behaviour {
  TW_COMPONENT(PackManager)
 public:
  // One throw-away control: its button, the resource, the slider and the amount chosen on it.
  struct ExchangeDataForPackSell {
    ObjectRef<GameObject> mainUI;
    StoneType coinType = StoneType::not_;
    ObjectRef<Text> giveValueText;
    int sliderValue = 0;
    ObjectRef<Slider> slider;
    int giveValue = 0;
    int id = 0;

    ExchangeDataForPackSell() = default;
    ExchangeDataForPackSell(GameObject* ui, StoneType type, int sv, int give, Slider* s, Text* giveText, int i)
        : mainUI(ui), coinType(type), giveValueText(giveText), sliderValue(sv), slider(s), giveValue(give), id(i) {}
    void Reflect(Fields& f) {
      f("mainUI", mainUI)("coinType", coinType)("giveValueText", giveValueText)("sliderValue", sliderValue);
      f("slider", slider)("giveValue", giveValue)("id", id);
    }
  };

  MainDataSO* _mainDataSO = nullptr;
  CollectData* _collectData = nullptr;
  StoneData* _stoneData = nullptr;
  BackPackDataSO* _mainBackPackDataSO = nullptr;
  ObjectRef<Text> _packSizeText;
  ObjectRef<Text> _sellItemCountText;
  int _sellItemCount = 0;
  ObjectRef<SOShare> _soSharer;
  bool _inProcess = false;
  ExchangeDataForPackSell* _selectedSellItemData = nullptr;
  ObjectRef<GameObject> _trashUI;
  std::vector<StoneTypesForText> stoneTypesForTexts;
  std::vector<ExchangeDataForPackSell> exchangeDataList;
  ExchangeDataForPackSell* exchangeDataForPackSell = nullptr;
  StoneType selectedStonety = StoneType::not_;
  // The trash button's words: what a press will throw away ("Throw away 7 gold").
  ObjectRef<Text> _trashLabelText;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void SetTheValues();
  void SliderAction(const std::string& type);
  void SellSelectedItem();
  void SellItemButtonGeneral(const std::string& type);
  void SellSelectedItemData();
  void ClosePanelAction(bool statue);
  // The HUD's backpack button: opens or closes this panel, refreshing it on the way.
  void TogglePanel();
  // The primary pointer went up: a drag in progress ends and the pending sum is recomputed.
  void PointerReleased();

  void AddCoinAction(StoneType stoneType, int addCoinValue);
  void MoneyDropAction(StoneType stoneType, int value);

  // "wood" -> wood ...; any name outside the panel's list is `not`.
  static StoneType TypeFromName(const std::string& name);
  // "Throw away 7 gold", "Throw away 1 arrow".
  static std::string TrashLabel(StoneType type, int count);

 private:
  void TakeAssets();
  int Count(StoneType type) const;
  int Fill() const;
  int Capacity() const;
  void ShowPackSize();
  void ResetControl(ExchangeDataForPackSell& c, const char* text);
  ExchangeDataForPackSell* ControlFor(StoneType type);
  void ClearSelection();
  Sequence RefreshRowLater(StoneType type);
  Subscriptions subs_;
};

}  // namespace tw::game
