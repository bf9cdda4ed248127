#!/usr/bin/env python3
"""Writes the scene parts of the island's later buildings: the upgrade house in the centre
(data/scenes/MainScene/upgradehouse.json) and the watchtower and bridge build spots
(data/scenes/MainScene/outposts.json). Run from the repository root; the output is committed."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "scenes", "MainScene")


def mesh(shape, color, **kw):
    m = {"type": "MeshRenderer", "shape": shape, "color": color}
    m.update(kw)
    return m


def rect(anchor, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "pivot": pivot,
            "anchoredPosition": pos, "sizeDelta": size}


def text(s, size, color, align="middleCenter"):
    return {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "wrap": False}


def cost_panel(costs, title):
    """The floating cost panel of a build spot: one text per cost line (with its icon), then the
    title; the build area reads cost line i from text i."""
    rows = len(costs)
    height = 150 + 70 * rows
    children = []
    for i, (stone, amount) in enumerate(costs):
        y = (height / 2 - 100) - 70 * i
        children.append({
            "name": "Cost%d" % i,
            "components": [rect([0.5, 0.5], [0.5, 0.5], [40, y], [180, 64]),
                           text("0/%d" % amount, 54, "#ffffff", "middleLeft")],
            "children": [{"name": "Icon", "components": [
                rect([0, 0.5], [1, 0.5], [-12, 0], [60, 60]),
                {"type": "Image", "color": "#ffffff", "raycastTarget": False, "sprite": stone,
                 "preserveAspect": True}]}]})
    children.append({"name": "Title", "components": [rect([0.5, 1], [0.5, 1], [0, -16], [300, 60]),
                                                     text(title, 40, "#ffd54a")]})
    return {"name": "Canvas", "position": [0, 3.0, 0],
            "components": [{"type": "Canvas", "renderMode": "world", "worldSize": [3.0, height / 100],
                            "pixelsPerUnit": 100, "billboard": True}],
            "children": [{"name": "Panel", "components": [
                rect([0.5, 0.5], [0.5, 0.5], [0, 0], [300, height]),
                {"type": "Image", "color": "#1b2a3acc", "raycastTarget": False, "sprite": "rounded", "slice": 16,
                 "sliceScale": 3}], "children": children}]}


def marker(extra=None):
    m = {"name": "Marker", "position": [0, 0.02, 0], "components": [
        mesh("cylinder", "#ffd54a55", radius=1.6, height=0.03, castShadows=False),
        mesh("ring", "#ffd54a", radius=1.7, height=0.05, innerRadius=0.86, castShadows=False)],
        "children": []}
    for i, (x, z, rot) in enumerate([(1.15, 0, [0, 0, -90]), (-1.15, 0, [0, 0, 90]), (0, 1.15, [90, 0, 0]),
                                     (0, -1.15, [90, 0, 0])]):
        m["children"].append({"name": "Arrow%d" % i, "position": [x, 0.04, z], "components": [
            mesh("cone", "#ffd54a", offsetRotation=rot, radius=0.22, height=0.4, castShadows=False)]})
    if extra:
        m["children"] += extra
    return m


def spot(name, pos, kind, build_id, created, parent, costs, title, extra_marker=None, size=(3.2, 3.2),
         at=None):
    """A build spot placed under `at` (default: `parent`, where the built object goes)."""
    path = (at or parent) + "/" + name
    return {
        "name": name, "position": pos,
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [size[0], 2, size[1]], "center": [0, 1, 0]},
            {"type": "BuildSomthing", "openCloseType": kind, "buildID": build_id,
             "_createdObject": {"object": created}, "_colliderForUI": {"template": "ColliderForUI"},
             "_indicatorMesh": {"object": path + "/Marker"}, "_setParent": {"object": parent},
             "_stoneDropAreas": [{"object": path + "/Drop0"}],
             "BuildAreaCost": [{"stoneType": s, "areaCost": a, "dropedCount": 0, "statue": False, "testObj": []}
                               for s, a in costs]}],
        "children": [marker(extra_marker), cost_panel(costs, title), {"name": "Drop0", "position": [0, 0.1, 0]}]}


# ------------------------------------------------------------------ the upgrade house

def upgrade_house():
    root = "/UpgradeHouse"
    wall, trim, roof, wood = "#efe3c4", "#7a4e2d", "#b5523b", "#5d3a1f"
    # The house stands north of its mat; the mat faces the start beach, where the camera looks from.
    house = {
        "name": "House", "position": [3.2, 0, 0],
        "components": [{"type": "BoxCollider", "size": [4.2, 3.0, 4.2], "center": [0, 1.5, 0]},
                       {"type": "NavObstacle", "shape": "box", "center": [0, 1.5, 0], "size": [4.4, 3.0, 4.4]}],
        "children": [
            {"name": "Foundation", "components": [mesh("box", "#9a9488", size=[4.6, 0.3, 4.6], offset=[0, 0.15, 0])]},
            {"name": "Walls", "components": [mesh("box", wall, size=[4.0, 2.6, 4.0], offset=[0, 1.6, 0])]},
            {"name": "Beams", "components": [
                mesh("box", trim, size=[0.22, 2.7, 0.22], offset=[x, 1.65, z])
                for x in (-2.0, 2.0) for z in (-2.0, 2.0)] + [
                mesh("box", trim, size=[4.2, 0.2, 4.2], offset=[0, 2.95, 0])]},
            {"name": "Roof", "components": [
                mesh("box", roof, size=[2.75, 0.2, 4.6], offset=[-1.08, 3.75, 0], offsetRotation=[0, 0, 36]),
                mesh("box", roof, size=[2.75, 0.2, 4.6], offset=[1.08, 3.75, 0], offsetRotation=[0, 0, -36]),
                mesh("box", "#8e3b28", size=[0.3, 0.3, 4.7], offset=[0, 4.55, 0])]},
            {"name": "Gables", "components": [
                mesh("box", wall, size=[2.2, 2.2, 0.1], offset=[0, 2.95, z], offsetRotation=[0, 0, 45])
                for z in (-1.98, 1.98)]},
            {"name": "Chimney", "components": [mesh("box", "#8d8378", size=[0.5, 1.4, 0.5], offset=[1.0, 4.3, 1.2])]},
            {"name": "Door", "components": [
                mesh("box", wood, size=[0.1, 1.7, 1.1], offset=[-2.03, 1.15, 0]),
                mesh("sphere", "#f2c14e", radius=0.07, offset=[-2.1, 1.1, 0.35])]},
            {"name": "Windows", "components": [
                mesh("box", "#9fd3ea", size=[0.08, 0.7, 0.8], offset=[-2.03, 1.7, z]) for z in (-1.3, 1.3)] + [
                mesh("box", trim, size=[0.1, 0.12, 1.0], offset=[-2.05, 1.3, z]) for z in (-1.3, 1.3)]},
            # The sign over the door: a golden arrow pointing up, what the house is for.
            {"name": "Sign", "components": [
                mesh("box", wood, size=[0.1, 0.8, 2.4], offset=[-2.12, 2.55, 0]),
                mesh("cone", "#f2c14e", radius=0.3, height=0.35, offset=[-2.2, 2.75, 0]),
                mesh("box", "#f2c14e", size=[0.08, 0.35, 0.18], offset=[-2.2, 2.42, 0])]},
            {"name": "Label", "position": [-2.6, 5.2, 0], "components": [
                {"type": "Canvas", "renderMode": "world", "worldSize": [3.2, 0.8], "pixelsPerUnit": 100,
                 "billboard": True},
                {"type": "Image", "color": "#1b2a3acc", "raycastTarget": False, "sprite": "rounded", "slice": 16,
                 "sliceScale": 3}],
             "children": [{"name": "Text", "components": [
                 {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
                 text("UPGRADES", 52, "#ffd54a")]}]},
            {"name": "Anvil", "position": [0.6, 0, -2.8], "components": [
                mesh("box", "#5b5f66", size=[0.5, 0.5, 0.4], offset=[0, 0.25, 0]),
                mesh("box", "#3f4349", size=[0.9, 0.25, 0.45], offset=[0, 0.62, 0]),
                mesh("cone", "#3f4349", radius=0.12, height=0.35, offset=[0.6, 0.62, 0],
                     offsetRotation=[0, 0, -90])]},
            # Standing on the mat opens the upgrade panel.
            {"name": "Mat", "position": [-3.2, 0, 0], "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [2.6, 2, 2.6], "center": [0, 1, 0]},
                {"type": "UpgradeAreaZone"}],
             "children": [{"name": "Rug", "components": [
                 mesh("box", "#2e9e5b", size=[2.6, 0.05, 2.6], offset=[0, 0.03, 0], castShadows=False),
                 mesh("ring", "#bff2cf", radius=1.1, innerRadius=0.82, height=0.07, offset=[0, 0.04, 0],
                      castShadows=False),
                 mesh("cone", "#bff2cf", radius=0.35, height=0.5, offset=[0, 0.06, 0],
                      offsetRotation=[0, 0, -90], castShadows=False)]}]},
        ]}
    # The spot stands where the mat will be; its marker also outlines the house to come.
    footprint = [{"name": "Footprint", "position": [3.2, 0, 0], "components": [
        mesh("box", "#ffd54a33", size=[4.2, 0.02, 4.2], castShadows=False),
        mesh("ring", "#ffd54a88", radius=2.3, innerRadius=0.93, height=0.03, castShadows=False)]}]
    return {"objects": [{"name": "UpgradeHouse", "position": [-8.2, 0.2, 2.5], "children": [
        spot("MainBuildingSpot", [0, 0, 0], "mainBuilding", 0, root + "/House", root,
             [("wood", 25)], "Upgrade house", footprint),
        house]}]}


# ------------------------------------------------------------------ outposts

def outposts():
    root = "/Outposts"
    plank, post, rope = "#9b6b3f", "#5d3a1f", "#d9c7a0"
    # The train waits for its own building; its track is laid from the start.
    train = spot("TrainSpot", [15.5, 0.2, 8.0], "train", 0, "/Track/Train11", "/Track",
                 [("wood", 30), ("stone", 10)], "Arrow train", at=root)
    # Watchtower spots stand where the towers' arrow drops will be, in front of the stone circles.
    ghost = [{"name": "Footprint", "position": [4.5, 0, 0], "components": [
        mesh("ring", "#ffd54a88", radius=2.5, innerRadius=0.92, height=0.2, castShadows=False)]}]
    west = spot("WatchtowerWestSpot", [25.5, 0.2, 15], "childTower1", 1, "/Towers/ChildTower12", "/Towers",
                [("wood", 30), ("stone", 15)], "Watchtower", ghost, at=root)
    east = spot("WatchtowerEastSpot", [25.5, 0.2, -15], "childTower1", 2, "/Towers/ChildTower13", "/Towers",
                [("wood", 30), ("stone", 15)], "Watchtower", ghost, at=root)
    # The bridge over the strait to the second island: a plank deck on posts, walkable once built.
    length, z0, z1 = 22.0, -33.5, -55.5
    mid = (z0 + z1) / 2
    deck = {"name": "Bridge", "position": [4, 0.2, mid], "components": [
        {"type": "BoxCollider", "size": [3.6, 0.6, length], "center": [0, -0.3, 0]},
        {"type": "NavSurface", "center": [0, -1.0, 0], "size": [3.2, 2, length]}],
        "children": [
            {"name": "Deck", "components": [mesh("box", plank, size=[3.6, 0.25, length], offset=[0, -0.1, 0],
                                                 castShadows=False)] +
                [mesh("box", "#86592f", size=[3.62, 0.27, 0.08], offset=[0, -0.1, z], castShadows=False)
                 for z in [-length / 2 + 1.5 * i for i in range(1, 15)]]},
            {"name": "Posts", "components": [
                mesh("cylinder", post, radius=0.16, height=2.8, offset=[x, -0.9, z])
                for x in (-1.9, 1.9) for z in [-length / 2 + 2.75 * i for i in range(0, 9)]]},
            {"name": "Ropes", "components": [
                mesh("box", rope, size=[0.08, 0.08, length], offset=[x, 0.75, 0]) for x in (-1.9, 1.9)]},
        ]}
    bridge_spot = spot("BridgeSpot", [4, 0.2, -31.0], "bridge", 0, root + "/Bridge", root,
                       [("wood", 40), ("stone", 20), ("metal", 5)], "Bridge")
    return {"objects": [{"name": "Outposts", "children": [train, west, east, bridge_spot, deck]}]}


def write(name, doc, comment):
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        f.write("{\n // " + comment + "\n")
        body = json.dumps(doc, indent=1)
        f.write(body[2:] + "\n")


if __name__ == "__main__":
    write("upgradehouse.json", upgrade_house(),
          "The upgrade house in the centre of the island; written by tools/build_spots.py.")
    write("outposts.json", outposts(),
          "The arrow train's, the watchtowers' and the bridge's build spots; written by tools/build_spots.py.")
