// The game's icons: resources, tools, upgrades and HUD symbols, drawn from simple coloured shapes
// at start-up. Sprite names are the enumeration member names ("wood", "axe", "playerPack", ...).
#include "engine/ui/IconPainter.h"
#include "engine/ui/Icons.h"

namespace tw::game {

namespace {

using Painter = IconPainter;
using Pt = IconPainter::Pt;
// The Color type comes back ready for the painter calls, and the second argument stays at its
// default of 1 wherever this file names a colour.
Color Hex(unsigned rgb, float a = 1) { return IconHex(rgb, a); }
// Factors below 1 are used for shadowed parts and factors above 1 for lit ones, so one base colour
// yields a whole set of matching tones.
Color Shade(Color c, float k) { return IconShade(c, k); }

// The palette is shared, so changing one constant recolours several icons: kStone serves the rock,
// the tower and the gear. Hex is an ordinary function run at start-up, so these constants must
// stand above anything that uses them during its own initialisation.
const Color kInk = Hex(0x2a1e16);
const Color kWood = Hex(0xa0652d), kWoodLight = Hex(0xe0b070), kWoodDark = Hex(0x6b3f1a);
const Color kStone = Hex(0x8c8f96), kStoneLight = Hex(0xc4c7cc), kStoneDark = Hex(0x5d6066);
const Color kSteel = Hex(0xb8c4d0), kSteelDark = Hex(0x76828e);
const Color kGold = Hex(0xf4c430), kGoldLight = Hex(0xffe680), kGoldDark = Hex(0xc08a10);
const Color kGreen = Hex(0x3fae49), kRed = Hex(0xd83a34), kWhite = Color::White(), kSkin = Hex(0xf2c29b);

// ----- building blocks shared by several icons

void Log(Painter& p, float cx, float cy, float s, Color bark, Color cut) {
  // Coordinates are fractions of a unit square with y growing downwards, and later shapes cover
  // earlier ones. Each offset and thickness is multiplied by s, so the log keeps its proportions.
  // It is not centred on cx: it runs from -0.36 s to +0.41 s, so the "wood" icon (cx 0.48, s 1.2)
  // spans 0.048 to 0.972.
  p.RoundRect(cx - 0.36f * s, cy - 0.17f * s, cx + 0.30f * s, cy + 0.17f * s, 0.08f * s, bark);
  p.Line(cx - 0.28f * s, cy - 0.05f * s, cx + 0.15f * s, cy - 0.05f * s, 0.03f * s, Shade(bark, 0.75f));
  p.Line(cx - 0.20f * s, cy + 0.07f * s, cx + 0.20f * s, cy + 0.07f * s, 0.03f * s, Shade(bark, 0.75f));
  // The cut end is centred on the bark's right edge and has the same half height, 0.17 s, so its
  // left half hides the square end. The two smaller ellipses make growth rings and must follow the
  // larger one.
  p.Ellipse(cx + 0.30f * s, cy, 0.11f * s, 0.17f * s, cut);
  p.Ellipse(cx + 0.30f * s, cy, 0.06f * s, 0.10f * s, Shade(cut, 0.8f));
  p.Ellipse(cx + 0.30f * s, cy, 0.025f * s, 0.04f * s, Shade(cut, 0.65f));
}

void Coin(Painter& p, float cx, float cy, float r) {
  p.Circle(cx, cy, r, kGoldDark);
  p.Circle(cx - r * 0.06f, cy - r * 0.06f, r * 0.9f, kGold);
  p.Ring(cx - r * 0.06f, cy - r * 0.06f, r * 0.62f, r * 0.72f, kGoldDark);
  p.Bar(cx - r * 0.06f, cy - r * 0.06f, r * 0.7f, r * 0.2f, 90, kGoldLight);
}

void Gem(Painter& p, float cx, float cy, float w, float h, Color c) {
  p.Poly({{cx - w / 2, cy - h * 0.2f}, {cx - w * 0.25f, cy - h / 2}, {cx + w * 0.25f, cy - h / 2},
          {cx + w / 2, cy - h * 0.2f}, {cx, cy + h / 2}},
         c);
  p.Poly({{cx - w * 0.25f, cy - h / 2}, {cx + w * 0.25f, cy - h / 2}, {cx + w * 0.12f, cy - h * 0.2f},
          {cx - w * 0.12f, cy - h * 0.2f}},
         Shade(c, 1.35f));
  p.Poly({{cx - w * 0.12f, cy - h * 0.2f}, {cx + w * 0.12f, cy - h * 0.2f}, {cx, cy + h / 2}}, Shade(c, 1.15f));
  p.Poly({{cx - w / 2, cy - h * 0.2f}, {cx - w * 0.12f, cy - h * 0.2f}, {cx, cy + h / 2}}, Shade(c, 0.8f));
}

// X and Y map a design drawn in 0 to 1 onto a square of side s whose top left corner is (ox, oy).
// Line widths are scaled by s separately, since the two lambdas move only points.
void Axe(Painter& p, float s, float ox, float oy, Color blade) {
  auto X = [&](float v) { return ox + v * s; };
  auto Y = [&](float v) { return oy + v * s; };
  p.Line(X(0.25f), Y(0.85f), X(0.70f), Y(0.18f), 0.09f * s, kWood);
  // The blade goes over the handle's upper end, so the handle seems to pass behind it.
  p.Poly({{X(0.52f), Y(0.20f)}, {X(0.66f), Y(0.32f)}, {X(0.80f), Y(0.50f)}, {X(0.92f), Y(0.30f)}, {X(0.84f), Y(0.10f)},
          {X(0.66f), Y(0.06f)}},
         blade);
  p.Line(X(0.70f), Y(0.11f), X(0.86f), Y(0.44f), 0.035f * s, Shade(blade, 1.25f));
}

// This uses the same mapping as Axe. The head is one curved polygon: four points run along the top
// from the left, the fifth is the right tip, and the last three come back underneath.
void Pick(Painter& p, float s, float ox, float oy, Color head) {
  auto X = [&](float v) { return ox + v * s; };
  auto Y = [&](float v) { return oy + v * s; };
  p.Line(X(0.22f), Y(0.88f), X(0.62f), Y(0.26f), 0.09f * s, kWood);
  p.Poly({{X(0.16f), Y(0.24f)}, {X(0.40f), Y(0.10f)}, {X(0.62f), Y(0.14f)}, {X(0.84f), Y(0.30f)}, {X(0.92f), Y(0.52f)},
          {X(0.74f), Y(0.34f)}, {X(0.56f), Y(0.26f)}, {X(0.36f), Y(0.20f)}},
         head);
  // The dark collar comes last, to cover the joint where the handle meets the head.
  p.Circle(X(0.60f), Y(0.22f), 0.06f * s, Shade(head, 0.8f));
}

// The badge has a fixed place, 0.56 to 0.96 on both axes, so callers keep that corner free of
// important detail and call it last. The arrow's farthest corner is about 0.15 from the centre,
// inside the disc's radius of 0.2.
void UpBadge(Painter& p) {
  p.Circle(0.76f, 0.76f, 0.2f, kGreen);
  p.Poly({{0.76f, 0.62f}, {0.88f, 0.78f}, {0.80f, 0.78f}, {0.80f, 0.90f}, {0.72f, 0.90f}, {0.72f, 0.78f}, {0.64f, 0.78f}},
         kWhite);
}

void Person(Painter& p, Color shirt, Color hat, bool helmet) {
  // The body is painted before the head, and the head before the hat, so each overlaps the one
  // below it.
  p.RoundRect(0.24f, 0.56f, 0.76f, 0.94f, 0.16f, shirt);
  p.Circle(0.5f, 0.40f, 0.18f, kSkin);
  p.Circle(0.44f, 0.40f, 0.025f, kInk);
  p.Circle(0.56f, 0.40f, 0.025f, kInk);
  if (helmet) {
    // With y growing downwards, the half turn from 180 to 360 degrees is the upper half, which
    // makes a dome. The strip beneath covers its flat edge as a brim.
    p.Pie(0.5f, 0.32f, 0.2f, 180, 360, hat);
    p.Rect(0.28f, 0.30f, 0.72f, 0.34f, Shade(hat, 0.8f));
    p.Circle(0.5f, 0.20f, 0.04f, kGoldLight);
  } else {
    p.Ellipse(0.5f, 0.28f, 0.30f, 0.06f, hat);
    p.RoundRect(0.36f, 0.10f, 0.64f, 0.28f, 0.06f, hat);
  }
}

void House(Painter& p, Color wall) {
  p.Poly({{0.10f, 0.46f}, {0.5f, 0.12f}, {0.90f, 0.46f}}, kRed);
  // The wall starts at 0.44, slightly above the roof's base at 0.46, so no gap shows between them.
  // The roof sticks out by 0.08 on each side as eaves.
  p.Rect(0.18f, 0.44f, 0.82f, 0.88f, wall);
  p.Rect(0.42f, 0.62f, 0.58f, 0.88f, kWoodDark);
}

// Two curved arrows chasing each other: an exchange.
void Cycle(Painter& p, Color c) {
  // Turns an angle and a radius around the icon's centre into a point. Because y grows downwards,
  // increasing angles run clockwise on screen.
  auto at = [](float deg, float r) {
    float a = deg * 3.14159265f / 180;
    return Pt{0.5f + r * std::cos(a), 0.5f + r * std::sin(a)};
  };
  // The two starts are half a turn apart, so the second arrow is the first one rotated by 180
  // degrees.
  for (float start : {200.0f, 20.0f}) {
    // Each arc is made of 12 straight pieces of 11 degrees, 132 in total: one runs from 200 to 332
    // and the other from 20 to 152. If the count or the step changes, the 132 below must change
    // with it.
    for (int i = 0; i < 12; ++i) {
      Pt a = at(start + 11.0f * i, 0.36f), b = at(start + 11.0f * (i + 1), 0.36f);
      p.Line(a.x, a.y, b.x, b.y, 0.09f, c);
    }
    float end = start + 132;
    // The tip lies 14 degrees past the end of the arc, and the base spans radii 0.24 to 0.48,
    // wider than the 0.09 stroke. A tip at 346 leaves 34 degrees before the other arrow starts at
    // 380. Pictures placed in the middle should stay within radius 0.24.
    Pt tip = at(end + 14, 0.36f), in = at(end, 0.24f), out = at(end, 0.48f);
    p.Poly({tip, in, out}, c);
  }
}

void ArrowShape(Painter& p, float s, float ox, float oy) {
  auto X = [&](float v) { return ox + v * s; };
  auto Y = [&](float v) { return oy + v * s; };
  p.Line(X(0.18f), Y(0.82f), X(0.74f), Y(0.26f), 0.06f * s, kWood);
  // The shaft ends inside this triangle, so its blunt end is hidden.
  p.Poly({{X(0.88f), Y(0.12f)}, {X(0.62f), Y(0.22f)}, {X(0.78f), Y(0.38f)}}, kSteelDark);
  // The two feathers share the edge from (0.24, 0.70) to (0.30, 0.76); the darker one gives the
  // fold its depth.
  p.Poly({{X(0.12f), Y(0.72f)}, {X(0.24f), Y(0.70f)}, {X(0.30f), Y(0.76f)}, {X(0.20f), Y(0.92f)}}, kRed);
  p.Poly({{X(0.28f), Y(0.88f)}, {X(0.30f), Y(0.76f)}, {X(0.24f), Y(0.70f)}, {X(0.08f), Y(0.80f)}}, Shade(kRed, 0.8f));
}

// Each entry ties a sprite name to a painter without captures, so all it needs must come from the
// constants and helpers above. The order of entries does not change a picture, but the order of
// calls within a painter does.
const IconAtlas::Recipe kIcons[] = {
    // ----- resources
    {"wood", true, [](Painter& p) { Log(p, 0.48f, 0.5f, 1.2f, kWood, kWoodLight); }},
    {"stone", true,
     [](Painter& p) {
       p.Poly({{0.12f, 0.70f}, {0.22f, 0.38f}, {0.44f, 0.22f}, {0.70f, 0.26f}, {0.88f, 0.50f}, {0.84f, 0.78f},
               {0.50f, 0.86f}},
              kStone);
       // A pale facet at the upper left and a dark one at the lower right place the light at the
       // upper left.
       p.Poly({{0.26f, 0.42f}, {0.44f, 0.28f}, {0.64f, 0.32f}, {0.50f, 0.46f}}, kStoneLight);
       p.Poly({{0.56f, 0.84f}, {0.84f, 0.76f}, {0.86f, 0.54f}, {0.70f, 0.66f}}, kStoneDark);
     }},
    {"metal", true,
     [](Painter& p) {
       p.Poly({{0.10f, 0.74f}, {0.26f, 0.40f}, {0.74f, 0.40f}, {0.90f, 0.74f}}, kSteelDark);
       p.Poly({{0.26f, 0.40f}, {0.74f, 0.40f}, {0.66f, 0.28f}, {0.34f, 0.28f}}, kSteel);
       // This front face is set in from the dark shape behind it, so a darker edge remains visible
       // around it.
       p.Poly({{0.18f, 0.70f}, {0.30f, 0.44f}, {0.70f, 0.44f}, {0.82f, 0.70f}}, Shade(kSteel, 0.9f));
       p.Line(0.34f, 0.52f, 0.52f, 0.52f, 0.04f, kWhite);
     }},
    {"gold", true, [](Painter& p) { Coin(p, 0.5f, 0.5f, 0.38f); }},
    {"woodblock", true,
     [](Painter& p) {
       // Three faces meet at (0.50, 0.54) to form a cube. The grain lines keep the slope of the
       // face edges, 0.10 down for 0.20 across on the left and the mirror of that on the right, so
       // they appear to lie on the surface.
       p.Poly({{0.14f, 0.36f}, {0.50f, 0.18f}, {0.86f, 0.36f}, {0.50f, 0.54f}}, kWoodLight);
       p.Poly({{0.14f, 0.36f}, {0.50f, 0.54f}, {0.50f, 0.88f}, {0.14f, 0.70f}}, kWood);
       p.Poly({{0.86f, 0.36f}, {0.50f, 0.54f}, {0.50f, 0.88f}, {0.86f, 0.70f}}, kWoodDark);
       p.Line(0.22f, 0.52f, 0.42f, 0.62f, 0.025f, kWoodDark);
       p.Line(0.58f, 0.66f, 0.78f, 0.56f, 0.025f, Shade(kWoodDark, 0.7f));
     }},
    {"arrow", true, [](Painter& p) { ArrowShape(p, 1, 0, 0); }},
    {"amatis", true,
     [](Painter& p) {
       // Both crystals end at y 0.83 (0.58 + 0.25 and 0.48 + 0.35), so they stand on common
       // ground. The larger one comes second and overlaps the smaller.
       Gem(p, 0.36f, 0.58f, 0.34f, 0.50f, Hex(0x8e44ad));
       Gem(p, 0.60f, 0.48f, 0.46f, 0.70f, Hex(0x9b59b6));
     }},
    {"azure", true,
     [](Painter& p) {
       p.Poly({{0.50f, 0.08f}, {0.66f, 0.34f}, {0.60f, 0.90f}, {0.40f, 0.90f}, {0.34f, 0.34f}}, Hex(0x2e86de));
       // The lit facet reuses two corners of the column, so it stays flush with the outline.
       p.Poly({{0.50f, 0.08f}, {0.66f, 0.34f}, {0.50f, 0.40f}}, Hex(0x8fd3ff));
       p.Poly({{0.24f, 0.40f}, {0.34f, 0.56f}, {0.32f, 0.90f}, {0.18f, 0.90f}, {0.14f, 0.56f}}, Hex(0x1b6fc2));
       p.Poly({{0.76f, 0.36f}, {0.86f, 0.54f}, {0.82f, 0.90f}, {0.68f, 0.90f}, {0.66f, 0.54f}}, Hex(0x1b6fc2));
     }},
    {"oldtree", true,
     [](Painter& p) {
       p.Poly({{0.40f, 0.92f}, {0.44f, 0.56f}, {0.56f, 0.56f}, {0.60f, 0.92f}}, kWoodDark);
       // The two side circles cross at (0.50, 0.56), exactly the height of the trunk's top, so no
       // gap opens between crown and trunk.
       p.Circle(0.34f, 0.44f, 0.20f, Hex(0x4f6b2a));
       p.Circle(0.66f, 0.44f, 0.20f, Hex(0x4f6b2a));
       p.Circle(0.50f, 0.28f, 0.22f, Hex(0x5f7f34));
       p.Circle(0.44f, 0.24f, 0.06f, Hex(0x86a84e));
     }},
    {"npc", true,
     [](Painter& p) {
       p.Poly({{0.18f, 0.30f}, {0.24f, 0.06f}, {0.36f, 0.26f}}, kStoneLight);
       p.Poly({{0.82f, 0.30f}, {0.76f, 0.06f}, {0.64f, 0.26f}}, kStoneLight);
       p.Circle(0.5f, 0.54f, 0.36f, Hex(0xc0392b));
       // The eyes mirror each other around x 0.5, and their inner ends lie lower than the outer
       // ones, which makes the frown.
       p.Poly({{0.26f, 0.42f}, {0.46f, 0.50f}, {0.44f, 0.56f}, {0.26f, 0.50f}}, kInk);
       p.Poly({{0.74f, 0.42f}, {0.54f, 0.50f}, {0.56f, 0.56f}, {0.74f, 0.50f}}, kInk);
       p.Rect(0.36f, 0.70f, 0.64f, 0.76f, kInk);
     }},
    {"customCoin1", true,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.38f, Hex(0x138d75));
       p.Circle(0.48f, 0.48f, 0.33f, Hex(0x1abc9c));
       p.Bar(0.48f, 0.48f, 0.34f, 0.09f, 90, kWhite);
     }},
    {"customCoin2", true,
     [](Painter& p) {
       // Besides colour, the number of strokes tells the two custom coins apart: one on the first,
       // two here.
       p.Circle(0.5f, 0.5f, 0.38f, Hex(0xa93270));
       p.Circle(0.48f, 0.48f, 0.33f, Hex(0xe84393));
       p.Bar(0.41f, 0.48f, 0.34f, 0.08f, 90, kWhite);
       p.Bar(0.56f, 0.48f, 0.34f, 0.08f, 90, kWhite);
     }},
    // ----- tools
    {"axe", true, [](Painter& p) { Axe(p, 1, 0, 0, kSteel); }},
    {"pickAxe", true, [](Painter& p) { Pick(p, 1, 0, 0, kSteel); }},
    {"pickAxee", true, [](Painter& p) { Pick(p, 1, 0, 0, Hex(0x48d1e0)); }},
    {"sword", true,
     [](Painter& p) {
       p.Poly({{0.84f, 0.10f}, {0.86f, 0.18f}, {0.40f, 0.66f}, {0.32f, 0.58f}}, kSteel);
       p.Line(0.84f, 0.12f, 0.38f, 0.60f, 0.015f, kWhite);
       // The guard runs at nearly a right angle to the blade and covers its lower end; the grip
       // then starts on the guard.
       p.Line(0.24f, 0.54f, 0.46f, 0.76f, 0.07f, kGoldDark);
       p.Line(0.34f, 0.66f, 0.16f, 0.84f, 0.07f, kWoodDark);
       p.Circle(0.14f, 0.86f, 0.05f, kGold);
     }},
    // ----- upgrades
    {"axeUpgrade", true,
     [](Painter& p) {
       // At 0.85 with no offset the axe shrinks towards the top left, so its handle ends at y 0.72
       // and the badge corner is freed.
       Axe(p, 0.85f, 0, 0, kSteel);
       UpBadge(p);
     }},
    {"pickaxeUpgrade", true,
     [](Painter& p) {
       Pick(p, 0.85f, 0, 0, kSteel);
       UpBadge(p);
     }},
    {"woodFarmer", true, [](Painter& p) { Person(p, kGreen, Hex(0xe8c75a), false); }},
    {"stoneFarmer", true, [](Painter& p) { Person(p, Hex(0x2f6690), Hex(0xf0a030), true); }},
    {"exchangeWood", true,
     [](Painter& p) {
       Cycle(p, kGreen);
       // At this size the log reaches at most about 0.23 from the centre, inside the arrowheads'
       // inner radius of 0.24.
       Log(p, 0.5f, 0.5f, 0.55f, kWood, kWoodLight);
     }},
    {"exchangeStone", true,
     [](Painter& p) {
       Cycle(p, kGreen);
       p.Poly({{0.34f, 0.62f}, {0.38f, 0.42f}, {0.52f, 0.34f}, {0.66f, 0.42f}, {0.66f, 0.62f}, {0.50f, 0.68f}}, kStone);
     }},
    {"exchangeArrow", true,
     [](Painter& p) {
       Cycle(p, kGreen);
       // Half size with an offset of 0.25 centres the arrow: the design's middle, 0.5, lands on
       // 0.25 + 0.25 = 0.5.
       ArrowShape(p, 0.5f, 0.25f, 0.25f);
     }},
    {"train", true,
     [](Painter& p) {
       p.Poly({{0.10f, 0.30f}, {0.90f, 0.30f}, {0.80f, 0.70f}, {0.20f, 0.70f}}, Hex(0x7f8c8d));
       p.Rect(0.14f, 0.26f, 0.86f, 0.34f, Hex(0x95a5a6));
       Log(p, 0.5f, 0.22f, 0.5f, kWood, kWoodLight);
       p.Circle(0.30f, 0.76f, 0.11f, kInk);
       p.Circle(0.70f, 0.76f, 0.11f, kInk);
       p.Circle(0.30f, 0.76f, 0.04f, kStoneLight);
       p.Circle(0.70f, 0.76f, 0.04f, kStoneLight);
     }},
    {"storage", true,
     [](Painter& p) {
       p.Rect(0.14f, 0.18f, 0.86f, 0.86f, kWood);
       p.Rect(0.14f, 0.18f, 0.86f, 0.28f, kWoodDark);
       p.Rect(0.14f, 0.76f, 0.86f, 0.86f, kWoodDark);
       p.Rect(0.14f, 0.18f, 0.24f, 0.86f, kWoodDark);
       p.Rect(0.76f, 0.18f, 0.86f, 0.86f, kWoodDark);
       // The brace is centred on the crate, and at 45 degrees its half length of 0.37 covers about
       // 0.26 each way, just enough to reach the side boards.
       p.Bar(0.5f, 0.52f, 0.74f, 0.09f, 45, kWoodDark);
     }},
    {"towerUpgrade", true,
     [](Painter& p) {
       p.Rect(0.24f, 0.30f, 0.76f, 0.92f, kStone);
       // The battlements cover 0.24 to 0.36, 0.44 to 0.56 and 0.64 to 0.76, so the outer ones line
       // up with the walls.
       for (int i = 0; i < 3; ++i) p.Rect(0.24f + 0.2f * i, 0.14f, 0.36f + 0.2f * i, 0.30f, kStone);
       p.Rect(0.22f, 0.30f, 0.78f, 0.36f, kStoneDark);
       p.RoundRect(0.42f, 0.60f, 0.58f, 0.92f, 0.08f, kWoodDark);
       p.Rect(0.46f, 0.42f, 0.54f, 0.52f, kInk);
       UpBadge(p);
     }},
    {"playerPack", true,
     [](Painter& p) {
       // The pack is narrower than in "backpack" and sits further left, to make room for the
       // badge.
       p.RoundRect(0.18f, 0.22f, 0.70f, 0.88f, 0.12f, kWood);
       p.RoundRect(0.18f, 0.22f, 0.70f, 0.46f, 0.10f, kWoodDark);
       p.Ring(0.44f, 0.22f, 0.08f, 0.13f, kWoodDark);
       UpBadge(p);
     }},
    {"farmerWood", true,
     [](Painter& p) {
       House(p, kWoodLight);
       Log(p, 0.70f, 0.80f, 0.45f, kWood, kWoodLight);
     }},
    {"farmerStone", true,
     [](Painter& p) {
       House(p, kStoneLight);
       p.Poly({{0.58f, 0.92f}, {0.62f, 0.74f}, {0.74f, 0.68f}, {0.88f, 0.74f}, {0.90f, 0.92f}}, kStoneDark);
     }},
    // ----- HUD symbols
    {"backpack", true,
     [](Painter& p) {
       p.RoundRect(0.20f, 0.22f, 0.80f, 0.90f, 0.14f, kWood);
       p.RoundRect(0.20f, 0.22f, 0.80f, 0.50f, 0.12f, kWoodDark);
       p.RoundRect(0.32f, 0.60f, 0.68f, 0.80f, 0.05f, kWoodLight);
       p.Rect(0.46f, 0.44f, 0.54f, 0.56f, kGold);
       // The ring is centred on the pack's top edge in the flap's own colour, so only its upper
       // half stands out, as a handle.
       p.Ring(0.5f, 0.22f, 0.09f, 0.14f, kWoodDark);
     }},
    {"coin", true,
     [](Painter& p) {
       // The stack is painted from the bottom up. Each coin is a dark ellipse with a bright one
       // 0.06 higher, and the strip left between them reads as its edge.
       p.Ellipse(0.42f, 0.78f, 0.32f, 0.12f, kGoldDark);
       p.Ellipse(0.42f, 0.72f, 0.32f, 0.12f, kGold);
       p.Ellipse(0.46f, 0.60f, 0.32f, 0.12f, kGoldDark);
       p.Ellipse(0.46f, 0.54f, 0.32f, 0.12f, kGold);
       Coin(p, 0.62f, 0.36f, 0.26f);
     }},
    {"settings", true,
     [](Painter& p) {
       // Four bars through the centre, 45 degrees apart, give eight teeth, each reaching 0.13
       // beyond the disc.
       for (int i = 0; i < 4; ++i) p.Bar(0.5f, 0.5f, 0.86f, 0.15f, 45.0f * i, kStone);
       p.Circle(0.5f, 0.5f, 0.30f, kStone);
       p.Ring(0.5f, 0.5f, 0.12f, 0.18f, kStoneDark);
       p.Circle(0.5f, 0.5f, 0.12f, kInk);
     }},
    {"close", true,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.42f, kRed);
       p.Bar(0.5f, 0.5f, 0.52f, 0.13f, 45, kWhite);
       p.Bar(0.5f, 0.5f, 0.52f, 0.13f, -45, kWhite);
     }},
    // White, so a button's colour tints them.
    {"bin", true,
     [](Painter& p) {
       p.RoundRect(0.38f, 0.10f, 0.62f, 0.22f, 0.04f, kWhite);
       p.RoundRect(0.16f, 0.19f, 0.84f, 0.29f, 0.04f, kWhite);
       p.Poly({{0.22f, 0.34f}, {0.78f, 0.34f}, {0.72f, 0.92f}, {0.28f, 0.92f}}, kWhite);
       // The grooves are grey rather than coloured, so they stay a darker tone of whatever tint is
       // applied.
       for (float x : {0.38f, 0.50f, 0.62f}) p.Line(x, 0.44f, x, 0.82f, 0.05f, Shade(kWhite, 0.62f));
     }},
    {"cross", true,
     [](Painter& p) {
       p.Bar(0.5f, 0.5f, 0.70f, 0.16f, 45, kWhite);
       p.Bar(0.5f, 0.5f, 0.70f, 0.16f, -45, kWhite);
     }},
    {"lock", true,
     [](Painter& p) {
       p.Ring(0.5f, 0.38f, 0.14f, 0.22f, kSteelDark);
       // The legs run from 0.28 to 0.36 and from 0.64 to 0.72, the ring's own thickness at its
       // sides, so they continue the bow straight down. The body comes afterwards and hides their
       // ends and the bottom of the ring.
       p.Rect(0.28f, 0.38f, 0.36f, 0.50f, kSteelDark);
       p.Rect(0.64f, 0.38f, 0.72f, 0.50f, kSteelDark);
       p.RoundRect(0.20f, 0.46f, 0.80f, 0.90f, 0.08f, kGold);
       p.Circle(0.5f, 0.62f, 0.06f, kInk);
       p.Rect(0.47f, 0.62f, 0.53f, 0.76f, kInk);
     }},
    {"check", true,
     [](Painter& p) {
       p.Line(0.18f, 0.52f, 0.40f, 0.76f, 0.16f, kGreen);
       // Both strokes use the point (0.40, 0.76), which keeps the corner closed.
       p.Line(0.40f, 0.76f, 0.82f, 0.24f, 0.16f, kGreen);
     }},
    {"hand", true,
     [](Painter& p) {
       p.Line(0.42f, 0.14f, 0.42f, 0.56f, 0.14f, kSkin);
       p.RoundRect(0.30f, 0.46f, 0.80f, 0.90f, 0.14f, kSkin);
       p.Line(0.56f, 0.50f, 0.56f, 0.60f, 0.12f, kSkin);
       p.Line(0.68f, 0.52f, 0.68f, 0.62f, 0.12f, kSkin);
       p.Line(0.30f, 0.60f, 0.20f, 0.50f, 0.12f, kSkin);
       // Fingers and palm share one colour, so these thin creases are what separates them.
       p.Line(0.56f, 0.54f, 0.56f, 0.64f, 0.02f, Shade(kSkin, 0.75f));
       p.Line(0.68f, 0.56f, 0.68f, 0.66f, 0.02f, Shade(kSkin, 0.75f));
     }},
};

// Registers the table during static initialisation. Objects in one source file are initialised
// from top to bottom, so this must stay below the palette and kIcons. The value itself is not
// read; it exists to make the loop run.
[[maybe_unused]] const bool registered = [] {
  for (const IconAtlas::Recipe& r : kIcons) IconAtlas::Get().Register(r);
  return true;
}();

}  // namespace

}  // namespace tw::game
