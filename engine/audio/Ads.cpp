/*
 * Draws an advertising banner from ordinary UI objects and holds the advertising and analytics
 * facilities that a world uses. Start-up is deferred: Initialize only raises a flag, and the next
 * Update lowers it and calls the handler. ShowBanner builds nothing until CreateBanner has fixed
 * the position, and the strip stays referenced until SceneUnloaded drops it. AdsSystem passes the
 * world's frame and scene events on to whichever advertising facility is installed.
 */
#include "engine/audio/Ads.h"

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"

namespace tw {

void HouseBannerAds::SetInitializedHandler(std::function<void(const AdsConfiguration&)> handler) {
  handler_ = std::move(handler);
}

void HouseBannerAds::Update(World&) {
  if (!pending_) return;
  // Lowered before the handler runs, so a handler that calls Initialize again gets its report on a
  // later Update instead of losing the request.
  pending_ = false;
  if (!keySet_) log::debug("ads: started without an account key; the house banner needs none");
  if (handler_) handler_(AdsConfiguration{});
}

void HouseBannerAds::CreateBanner(const std::string&, BannerPosition position) {
  created_ = true;
  position_ = position;
}

void HouseBannerAds::SetBannerBackgroundColor(const std::string&, const Color& color) {
  background_ = color;
  if (GameObject* b = banner_.get())
    if (auto* img = b->GetComponent<Image>()) img->color = color;
}

namespace {
GameObject* Child(World& w, GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
                  Vec2 size) {
  GameObject* g = w.CreateObject(name, parent->transformPtr());
  auto* r = g->AddComponent<RectTransform>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return g;
}
}  // namespace

void HouseBannerAds::ShowBanner(const std::string&) {
  // A second call while a banner is referenced adds no second strip. After SceneUnloaded the next
  // call builds a new one without another CreateBanner, because created_ stays set.
  if (!created_ || banner_) return;
  World* w = World::Current();
  if (!w) return;
  // A strip of the standard banner proportions (320 x 50), in front of everything.
  GameObject* root = w->CreateObject(kObjectName);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortOrder = 1000;
  const bool bottom = position_ == BannerPosition::bottomCenter;
  const Vec2 edge = bottom ? Vec2(0.5f, 0) : Vec2(0.5f, 1);
  // 704 x 110 is 320 x 50 scaled by 2.2. The offset changes sign with the edge, so the strip moves
  // inwards from either one.
  GameObject* strip = Child(*w, root, "Strip", edge, edge, Vec2(0, bottom ? 70 : -70), Vec2(704, 110));
  auto* bg = strip->AddComponent<Image>();
  bg->color = background_;
  bg->raycastTarget = false;  // a house banner opens nothing: taps go on to the game
  if (!look.icon.empty()) {
    GameObject* icon = Child(*w, strip, "Icon", Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(62, 0), Vec2(84, 84));
    auto* ii = icon->AddComponent<Image>();
    ii->sprite = look.icon;
    ii->raycastTarget = false;
  }
  if (!look.title.empty()) {
    GameObject* title = Child(*w, strip, "Title", Vec2(0, 0.5f), Vec2(1, 0.5f), Vec2(40, 18), Vec2(-140, 50));
    auto* tt = title->AddComponent<Text>();
    tt->text = look.title;
    tt->fontSize = 44;
    tt->color = Color{0.98f, 0.8f, 0.25f, 1};
  }
  if (!look.line.empty()) {
    GameObject* line = Child(*w, strip, "Line", Vec2(0, 0.5f), Vec2(1, 0.5f), Vec2(40, -26), Vec2(-140, 36));
    auto* lt = line->AddComponent<Text>();
    lt->text = look.line;
    lt->fontSize = 28;
    lt->color = Color{0.85f, 0.85f, 0.85f, 1};
  }
  banner_.reset(root);
}

AdsSettings AdsSettings::FromEnvironment(const std::string& prefix) {
  AdsSettings s;
  // getenv returns null for an unset variable, which a std::string must not be assigned from; the
  // field then stays empty.
  if (const char* k = std::getenv((prefix + "_ADS_SDK_KEY").c_str())) s.sdkKey = k;
  if (const char* u = std::getenv((prefix + "_ADS_BANNER_UNIT").c_str())) s.bannerAdUnitId = u;
  return s;
}

AdsSystem::AdsSystem()
    : ads_(std::make_unique<HouseBannerAds>()),
      analytics_(std::make_unique<QuietAnalytics>()) {}

AdsSystem* AdsSystem::Current() {
  World* w = World::Current();
  return w ? w->GetSystem<AdsSystem>() : nullptr;
}

// Null puts the house banner back, so ads() can dereference without a check. The old facility goes
// together with its handler, so a handler must be set again on the new one.
void AdsSystem::SetAds(std::unique_ptr<AdsFacility> a) { ads_ = a ? std::move(a) : std::make_unique<HouseBannerAds>(); }
void AdsSystem::SetAnalytics(std::unique_ptr<AnalyticsFacility> a) {
  analytics_ = a ? std::move(a) : std::make_unique<QuietAnalytics>();
}

}  // namespace tw
