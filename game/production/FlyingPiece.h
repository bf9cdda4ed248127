#pragma once
// The flying copies of a resource's piece model that show a transfer: made inert (no collider,
// nothing to pick up), moved by a jump tween and, for a transfer, destroyed on landing.
#include "engine/content/Content.h"
#include "engine/core/Math.h"

namespace tw::game {

// A copy of `piece` at `at`, unrotated, that nothing can touch or collect; none without a model.
GameObject* SpawnInertPiece(const TemplateRef& piece, const Vec3& at, Transform* parent = nullptr);

// A copy that jumps from `from` to `to` and is destroyed when it lands.
void FlyPiece(const TemplateRef& piece, const Vec3& from, const Vec3& to, float power, float duration);

}  // namespace tw::game
