#pragma once
// Plays every game sound by kind. Each kind goes to one of six channels, so sounds of one group
// cut each other off while different groups overlap; the sound setting mutes all six.
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"
#include "game/frame/SoundData.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class SoundManager : public Behaviour {
  TW_COMPONENT(SoundManager)
 public:
  std::vector<SoundData> soundData;  // the first entry of a kind is its clip
  // The audio channels this manager plays on, by index 0..5 of the channel table.
  std::vector<int> _audioSourceList{0, 1, 2, 3, 4, 5};

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void SoundPlayAction(SoundType soundType);
  void SoundAndVibrationActions(const std::string& type);

  // Index into _audioSourceList that plays a kind.
  static int ChannelFor(SoundType type);

 private:
  int Channel(int index) const;
  void MuteAll(bool muted);
  Subscriptions subs_;
};

}  // namespace tw::game
