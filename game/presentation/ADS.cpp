/*
 * Fills in the ad settings, starts the ads facility and puts up a bottom banner once the facility
 * reports ready. Each step is skipped when no ads system is current.
 */
#include "game/presentation/ADS.h"

#include "engine/audio/Ads.h"
#include "engine/content/Registry.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ADS);

void ADS::Awake() {
  if (AdsSystem* s = AdsSystem::Current()) {
    // A value already set on the component wins over the system's setting.
    if (sdkKey.empty()) sdkKey = s->settings.sdkKey;
    if (bannerAdUnitId.empty()) bannerAdUnitId = s->settings.bannerAdUnitId;
  }
}

void ADS::Start() {
  AdsSystem* s = AdsSystem::Current();
  if (!s) return;
  if (HouseBannerAds* house = s->house())
    house->look = {"towerUpgrade", "TIMBERWATCH", "Chop, build and hold the towers"};
  AdsFacility& ads = s->ads();
  // The handler holds a reference, not a raw pointer, because this component may be gone when
  // initialisation finishes.
  ObjectRef<ADS> self(this);
  ads.SetInitializedHandler([self](const AdsConfiguration&) {
    if (ADS* a = self.get()) a->OnSdkInitialized();
  });
  ads.SetSdkKey(sdkKey);
  ads.SetUserId("USER_ID");
  ads.Initialize();
}

void ADS::OnSdkInitialized() {
  if (bannerCreated_) return;  // one banner per start
  AdsSystem* s = AdsSystem::Current();
  if (!s) return;
  bannerCreated_ = true;
  s->ads().CreateBanner(bannerAdUnitId, BannerPosition::bottomCenter);
  s->ads().SetBannerBackgroundColor(bannerAdUnitId, Color{0, 0, 0, 1});
  s->ads().ShowBanner(bannerAdUnitId);
}

}  // namespace tw::game
