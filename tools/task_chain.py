#!/usr/bin/env python3
"""Writes the island's task chain into the task manager of data/scenes/MainScene/progression.json.

One row per task, in the order the player meets them. Run from anywhere; the output is committed.
`timberwatch check-chain` checks the result against the scene."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE = os.path.join(HERE, "..", "data", "scenes", "MainScene", "progression.json")

# Task types in the order the chain hands them out (each task has its own).
TYPES = ["A", "B", "C", "D", "E", "F", "G", "H", "Q", "W", "R", "T", "Y", "U", "O", "P", "L", "V", "N", "M",
         "X", "Z", "K", "I", "S", "J", "QQ", "WW", "EE", "RR", "TT", "YY", "UU", "II", "OO", "PP", "AA", "SS",
         "DD", "FF", "GG", "HH", "JJ", "KK", "LL"]

# Places the chain points at.
WORKSHOP_SPOT = "/Yard/ArrowWorkshopSpot"
SAW_SPOT = "/Yard/WoodMachineSpot"
FURNACE_SPOT = "/Yard/StoneStationSpot"
HOUSE_SPOT = "/UpgradeHouse/MainBuildingSpot"
MAT = "/UpgradeHouse/House/Mat"
LUMBER_SPOT = "/Workers/WoodFarmSpot"
MINER_SPOT = "/Workers/StoneFarmSpot"
HELPER_SPOT = "/Workers/HelperPostSpot"
MARKET_SPOT = "/GoldExchange/GoldExchangeSpot"
PAD11 = "/Towers/TowerPad11"
TRAIN_SPOT = "/Outposts/TrainSpot"
WEST_SPOT = "/Outposts/WatchtowerWestSpot"
EAST_SPOT = "/Outposts/WatchtowerEastSpot"
BRIDGE_SPOT = "/Outposts/BridgeSpot"
LEVEL_END_SPOT = "/Levels/Level0/LevelEndSpot"
TOWER22_SPOT = "/Levels/Level1/Tower22Spot"
PAD22 = "/Levels/Level1/Tower22Site/TowerPad22"
WORKSHOP2_SPOT = "/Levels/Level1/Workshop2Spot"


def count(text, stone, n, cam, reward, reveal=None, hand=False, kind="Count"):
    return dict(kind=kind, text=text, cam=cam, reward=reward, reveal=reveal, hand=hand, stone=stone, n=n)


def drop(text, stone, n, cam, reward, reveal=None):
    return count(text, stone, n, cam, reward, reveal, kind="dropCount")


def build(text, area_type, spot, reward, reveal=None, hand=False):
    return dict(kind="OpenObj", text=text, cam=spot, reward=reward, reveal=reveal, hand=hand, area=area_type, spot=spot)


def buy(text, upgrade, level, reward, reveal=None):
    return dict(kind="Upgrade", text=text, cam=MAT, reward=reward, reveal=reveal, hand=False, upgrade=upgrade,
                level=level)


def tower(text, tower_id, level, reward, reveal=None, pad=PAD11):
    return dict(kind="Upgrade", text=text, cam=pad, reward=reward, reveal=reveal, hand=False, upgrade="towerUpgrade",
                level=level, tower=tower_id)


def sell(text, stone, n, cam, reward, reveal=None):
    return dict(kind="Exchange", text=text, cam=cam, reward=reward, reveal=reveal, hand=False, stone=stone, n=n)


# The chain. The first ten stay simple: gather, build the first machines, feed them, claim.
CHAIN = [
    count("Chop trees: collect 10 wood", "wood", 10, "/Forest/Tree5", 5, reveal=WORKSHOP_SPOT, hand=True),
    build("Build the arrow workshop", "exchangeArrow", WORKSHOP_SPOT, 5, hand=True),
    drop("Feed the arrow workshop 10 wood", "wood", 10, "/Yard/ArrowWorkshop", 5),
    count("Take 10 arrows from the workshop's rack", "arrow", 10, "/Yard/ArrowWorkshop/CollectZone", 5),
    drop("Bring 10 arrows to tower 11", "arrow", 10, "/Towers/ArrowDrop11", 6),
    tower("Raise tower 11: pay wood at its pad", 11, 2, 6, reveal=SAW_SPOT),
    build("Build the saw bench", "exchangeWood", SAW_SPOT, 5),
    count("Saw 6 woodblocks at the saw bench", "woodblock", 6, "/Yard/WoodMachine", 6, reveal=HOUSE_SPOT),
    build("Build the upgrade house", "mainBuilding", HOUSE_SPOT, 6),
    buy("Buy a sharper axe at the upgrade house", "axeUpgrade", 2, 8, reveal=LUMBER_SPOT),
    # The middle: workers, gold, stone and metal, the train, the watchtowers and the bridge.
    build("Build the lumberjack house", "farmerWood", LUMBER_SPOT, 8, reveal=HELPER_SPOT),
    build("Build the helper post", "helper", HELPER_SPOT, 8, reveal=MARKET_SPOT),
    build("Build the market stall", "goldExcahnge", MARKET_SPOT, 6),
    sell("Sell 10 wood at the market stall", "wood", 10, "/GoldExchange/Stall", 6),
    buy("Buy a bigger backpack", "playerPack", 2, 8, reveal=TRAIN_SPOT),
    build("Build the arrow train to tower 11", "train", TRAIN_SPOT, 8),
    count("Mine 10 stone in the quarry", "stone", 10, "/Quarry/Rock4", 6, reveal=FURNACE_SPOT),
    build("Build the furnace", "exchangeStone", FURNACE_SPOT, 8),
    count("Take 5 metal bars from the furnace", "metal", 5, "/Yard/StoneStation", 8),
    tower("Raise tower 11 to level 3", 11, 3, 10),
    buy("Buy a stronger pickaxe", "pickaxeUpgrade", 2, 8, reveal=MINER_SPOT),
    build("Build the miner house", "farmerStone", MINER_SPOT, 10, reveal=WEST_SPOT),
    buy("Upgrade the saw bench", "exchangeWood", 2, 8),
    build("Build the watchtower north-west of tower 11", "childTower1", WEST_SPOT, 10, reveal=EAST_SPOT),
    build("Build the watchtower north-east of tower 11", "childTower1", EAST_SPOT, 10, reveal=BRIDGE_SPOT),
    build("Build the bridge to the second island", "bridge", BRIDGE_SPOT, 12),
    tower("Raise tower 11 to level 4", 11, 4, 12),
    buy("Give the lumberjacks bigger bags", "woodFarmer", 2, 10),
    buy("Upgrade the arrow train", "train", 2, 10),
    buy("Upgrade the arrow workshop", "exchangeArrow", 2, 10),
    tower("Raise tower 11 to its top level", 11, 5, 15),
    # The level end beside tower 11 shows once the tower stands at its top; past it, the second island.
    build("Open the gate beside tower 11: on to the second island", "levelEndZone", LEVEL_END_SPOT, 15),
    build("Raise tower 22 on the second island", "openSecondTower", TOWER22_SPOT, 12, reveal=WORKSHOP2_SPOT),
    build("Build the second island's arrow workshop", "exchangeArrow2", WORKSHOP2_SPOT, 10),
    tower("Raise tower 22: pay its pad", 22, 2, 12, pad=PAD22),
    buy("Buy a level 3 pickaxe", "pickaxeUpgrade", 3, 10),
    count("Mine 5 azure on the second island", "azure", 5, "/Levels/Level1/SecondIslandGroves/Azure2", 12),
    tower("Raise tower 22 to its top level", 22, 3, 20, pad=PAD22),
]


def task_record(i, t):
    rec = {
        "taskType": TYPES[i],
        "queryType": t["kind"],
        "taskString": t["text"],
        "taskCamPosition": {"object": t["cam"]} if t["cam"] else None,
        "cantSkipTask": t["kind"] in ("Count", "dropCount"),
        "taskToExperienceData": {"experienceAddValue": t["reward"]},
        "tutorialStats": {"tutorialStatue": t["hand"], "tutorialSpawnDelay": 4.0},
    }
    k = t["kind"]
    if k in ("Count", "dropCount"):
        rec["counterTaskValue"] = {"requestValue": t["n"], "requestCoinType": t["stone"], "counterUIStatue": True}
    elif k == "OpenObj":
        rec["openObjectTaskValue"] = {"areaType": t["area"], "openObject": {"object": t["spot"]}}
    elif k == "Upgrade":
        u = {"upgradeType": t["upgrade"], "requestLevel": t["level"]}
        if "tower" in t:
            u.update(isTowerUpgrade=True, towerID=t["tower"])
        rec["upgradeTaskValue"] = u
    elif k == "Exchange":
        rec["exchangeTaskValue"] = {"exchangeCoinType": t["stone"], "requestExchangeValue": t["n"]}
    if t["reveal"]:
        rec["areaIndicator"] = {"connectedArea": {"object": t["reveal"]}, "statue": True}
    return rec


def main():
    if len(CHAIN) > len(TYPES):
        sys.exit("more tasks than task types")
    with open(SCENE) as f:
        scene = json.load(f)
    manager = None
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c.get("type") == "TaskManagerNew":
                manager = c
    if manager is None:
        sys.exit(SCENE + ": no TaskManagerNew")
    manager["TaskDataList"] = [task_record(i, t) for i, t in enumerate(CHAIN)]
    with open(SCENE, "w") as f:
        f.write(json.dumps(scene, indent=1) + "\n")
    print("%d tasks written to %s" % (len(CHAIN), os.path.relpath(SCENE)))


if __name__ == "__main__":
    main()
