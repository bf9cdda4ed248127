#pragma once
// What a pickup needs from the farmer bot that dug it: the bot's pack and the call that counts a
// piece into it. The farmer bot component implements this beside Behaviour.
namespace tw::game {

class FarmerBotDataSO;

class FarmerCoinReceiver {
 public:
  virtual ~FarmerCoinReceiver() = default;
  virtual FarmerBotDataSO* farmerBotDataSO() const = 0;
  virtual int currentPackValue() const = 0;
  virtual int ReturnMaxPackCount() const = 0;
  virtual void CollectTheCoinAction() = 0;
};

}  // namespace tw::game
