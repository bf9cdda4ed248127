#pragma once
// Starts the advertising facility and shows the banner once it has initialised. The account key
// and the ad unit are the build's settings (command line or environment), taken when this wakes;
// they are kept out of the field table so that no file or dump ever holds them.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw::game {

class ADS : public Behaviour {
  TW_COMPONENT(ADS)
 public:
  std::string sdkKey;
  std::string bannerAdUnitId;

  void Awake() override;
  void Start() override;

  // Called by the facility when its initialisation finished.
  void OnSdkInitialized();
  bool bannerCreated() const { return bannerCreated_; }

 private:
  bool bannerCreated_ = false;
};

}  // namespace tw::game
