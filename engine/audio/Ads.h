#pragma once
// Outside services that a game starts with: a banner advertising facility and an analytics
// facility. The game talks to the interfaces only; which facility serves them is the platform's
// choice. On desktop the advertising facility is the house banner: our own strip drawn at the
// bottom of the screen, with no network. The analytics facility records nothing and sends nothing.
//
// The account key and the ad unit are settings of the build or the machine (command line or
// environment), never content, and never written to a log.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace tw {

class GameObject;

enum class BannerPosition { topCenter, bottomCenter };

// What the advertising facility reports when its initialisation finished.
struct AdsConfiguration {
  bool consentNeeded = false;
};

class AdsFacility {
 public:
  virtual ~AdsFacility() = default;
  virtual void SetInitializedHandler(std::function<void(const AdsConfiguration&)> handler) = 0;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void SetUserId(const std::string& id) = 0;
  virtual void Initialize() = 0;
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, const Color& color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void Update(World&) {}
  virtual void SceneUnloaded(World&) {}
};

// Desktop: initialisation completes on the next frame; a shown banner is a screen canvas at the
// bottom centre with our own art, drawn in front of the HUD.
class HouseBannerAds final : public AdsFacility {
 public:
  void SetInitializedHandler(std::function<void(const AdsConfiguration&)> handler) override;
  void SetSdkKey(const std::string& key) override { keySet_ = !key.empty(); }
  void SetUserId(const std::string&) override {}
  void Initialize() override { pending_ = true; }
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, const Color& color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void Update(World& w) override;
  void SceneUnloaded(World&) override { banner_.reset(); }

  // What the strip shows: a sprite, a title and a line; the game fills it in, empty parts are left out.
  struct Look {
    std::string icon, title, line;
  };
  Look look;

  // The banner's object while one is shown in the current scene.
  GameObject* banner() const { return banner_.get(); }
  static constexpr const char* kObjectName = "HouseBanner";

 private:
  std::function<void(const AdsConfiguration&)> handler_;
  bool pending_ = false;
  bool keySet_ = false;
  bool created_ = false;
  BannerPosition position_ = BannerPosition::bottomCenter;
  Color background_{0, 0, 0, 1};
  ObjectRef<GameObject> banner_;
};

class AnalyticsFacility {
 public:
  virtual ~AnalyticsFacility() = default;
  virtual void Initialize() = 0;
};

// Keeps nothing and sends nothing; it only remembers that it was started.
class QuietAnalytics final : public AnalyticsFacility {
 public:
  void Initialize() override { ++initialized_; }
  int initialized() const { return initialized_; }

 private:
  int initialized_ = 0;
};

// The two settings of the advertising facility, never built in: the application reads them from
// its command line or environment (PREFIX_ADS_SDK_KEY, PREFIX_ADS_BANNER_UNIT).
struct AdsSettings {
  std::string sdkKey;
  std::string bannerAdUnitId;
  static AdsSettings FromEnvironment(const std::string& prefix);
};

class AdsSystem final : public WorldSystem {
 public:
  AdsSystem();  // the house banner and the quiet analytics
  static AdsSystem* Current();

  AdsFacility& ads() { return *ads_; }
  AnalyticsFacility& analytics() { return *analytics_; }
  void SetAds(std::unique_ptr<AdsFacility> a);
  void SetAnalytics(std::unique_ptr<AnalyticsFacility> a);
  // The house banner when it is the facility in use, else null.
  HouseBannerAds* house() { return dynamic_cast<HouseBannerAds*>(ads_.get()); }

  AdsSettings settings;

  void Update(World& w, float) override { ads_->Update(w); }
  void SceneUnloaded(World& w) override { ads_->SceneUnloaded(w); }

 private:
  std::unique_ptr<AdsFacility> ads_;
  std::unique_ptr<AnalyticsFacility> analytics_;
};

}  // namespace tw
