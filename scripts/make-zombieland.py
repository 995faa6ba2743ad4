#!/usr/bin/env python3
"""Writes assets/scenes/zombieland.json: the first level, a small town in a valley.

The terrain, its trees and the town's blocks are laid out here so the level can be reshaped
in one place; run it again after changing it. Everything else in the file is authored below
as it appears in the scene.
"""
import json
import math
import os
import random

random.seed(7)
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "scenes", "zombieland.json")

SIZE, HEIGHT, RES = 400.0, 18.0, 65
ORIGIN = [-SIZE / 2, 0, -SIZE / 2]


def height01(x, z):
    """The valley: flat where the town is, hills rising toward the edges."""
    r = math.hypot(x, z)
    rise = max(0.0, (r - 90.0) / 110.0)
    hills = 0.5 + 0.25 * math.sin(x * 0.045) * math.cos(z * 0.05) + 0.25 * math.sin((x + z) * 0.021)
    return round(min(1.0, rise * rise * hills * 1.6), 4)


heights = []
for j in range(RES):
    for i in range(RES):
        x = ORIGIN[0] + i / (RES - 1) * SIZE
        z = ORIGIN[2] + j / (RES - 1) * SIZE
        heights.append(height01(x, z))

trees = []
while len(trees) < 320:
    x, z = random.uniform(-190, 190), random.uniform(-190, 190)
    if math.hypot(x, z) < 70 or abs(x) < 8:  # no trees in town or on the road
        continue
    h = height01(x, z) * HEIGHT
    trees.append({
        "position": [round((x - ORIGIN[0]) / SIZE, 4), round(h / HEIGHT, 4), round((z - ORIGIN[2]) / SIZE, 4)],
        "widthScale": round(random.uniform(0.8, 1.3), 2),
        "heightScale": round(random.uniform(0.8, 1.5), 2),
        "rotation": round(random.uniform(0, 6.28), 2),
        "prototypeIndex": random.randrange(2),
    })


def block(name, pos, size, color, tag="Scene"):
    """A solid piece of scenery: drawn and collided as one box."""
    return {"name": name, "tag": tag, "position": pos, "scale": size,
            "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "color": color}]}


def house(name, x, z, w, d, h, color, door_side="south"):
    """Four walls with a doorway, and a roof."""
    t = 0.3
    parts = [
        block("West", [-w / 2, h / 2, 0], [t, h, d], color),
        block("East", [w / 2, h / 2, 0], [t, h, d], color),
        block("North", [0, h / 2, d / 2], [w, h, t], color),
        # the south wall in two pieces either side of a 2 m doorway
        block("SouthLeft", [-(w / 4 + 0.5), h / 2, -d / 2], [w / 2 - 1, h, t], color),
        block("SouthRight", [w / 4 + 0.5, h / 2, -d / 2], [w / 2 - 1, h, t], color),
        block("Lintel", [0, h - 0.4, -d / 2], [2, 0.8, t], color),
        block("Roof", [0, h + 0.15, 0], [w + 0.6, 0.3, d + 0.6], "#5b3a2e"),
    ]
    return {"name": name, "tag": "Scene", "position": [x, 0, z], "children": parts}


town = [
    house("House1", -20, 10, 10, 8, 3.2, "#b8a88a"),
    house("House2", -20, 30, 8, 8, 3.0, "#a7b0a0"),
    house("Store", 22, 12, 14, 10, 4.0, "#c2b280"),
    block("Garage", [24, 2, 40], [12, 4, 9], "#8d8d86"),
    block("Warehouse", [-26, 3.5, -30], [16, 7, 12], "#7c8580"),
    block("Wreck", [5, 0.7, 28], [2, 1.4, 4.4], "#6a2c22"),
    block("Barrier1", [-4, 0.5, -12], [3, 1, 0.5], "#d0d0d0"),
    block("Barrier2", [4, 0.5, -14], [3, 1, 0.5], "#d0d0d0"),
    block("Rock", [-60, 2, 85], [6, 4, 5], "#77736b"),
]

# The water tower: a ladder up one leg to a deck.
tower = {"name": "WaterTower", "tag": "Scene", "position": [40, 0, -20], "children": [
    block("Leg", [0, 4, 0], [1, 8, 1], "#60605a"),
    block("Deck", [0, 8.1, 0], [5, 0.2, 5], "#60605a"),
    block("Tank", [0, 10, 0.5], [3.5, 3.4, 3.5], "#8aa0a8"),
    {"name": "Ladder", "tag": "Scene", "position": [0, 4.1, -0.75],
     "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.2, 8.2, 0.6]},
                    {"type": "Ladder"},
                    {"type": "MeshRenderer", "mesh": "Box", "color": "#3d3d3a"}],
     "scale": [1, 1, 1]},
]}
# Ladders are drawn as a thin board; the trigger is larger than the board so a player facing it
# is inside before touching the leg.
tower["children"][3]["components"][2] = {"type": "MeshRenderer", "mesh": "Box", "color": "#3d3d3a"}

lift = {"name": "Lift", "tag": "Scene", "position": [-8, 0.25, 45], "scale": [4, 0.5, 4],
        "components": [{"type": "BoxCollider"},
                       {"type": "MeshRenderer", "mesh": "Box", "color": "#c99a2e"},
                       {"type": "PlatformMover", "Travel": [0, 5, 0], "Period": 10}]}
lift_top = block("LiftLanding", [-8, 5.0, 50], [4, 0.4, 6], "#60605a")

# Things lying about near where players arrive, so the first minute finds something.
PICKUPS = [{"template": "templates/items/" + item, "name": item, "position": p}
           for item, p in [("CannedFood", [5, 0.3, 3]), ("WaterBottle", [-4, 0.3, 6]), ("Wood", [10, 0.3, -3]),
                           ("PistolAmmo", [-9, 0.3, -1]), ("MedicalKit", [6, 0.3, 21]), ("Axe", [-2, 0.3, 23]),
                           ("Stone", [14, 0.3, 8]), ("Pistol", [20, 0.3, 12])]]

spawners = [{"name": f"Spawn{i}", "position": p, "scale": [4, 1, 4],
             "components": [{"type": "PlayerSpawner"}]}
            for i, p in enumerate([[0, 1, 0], [-6, 1, -4], [8, 1, 4], [2, 1, 18]])]


# --- doors, the notice board, the store's back room and its key ---------------------------------

def door(name, hinge, height, locked_by="", text="Open / close"):
    """A networked door on a hinge at the doorway's left edge, 2 m wide, swinging in (+z).

    The leaf is what the look and use rays meet; DoorFrame on the root keeps the open state and
    its animator swings the hinge (animators/Door)."""
    leaf_h = round(height - 0.05, 2)
    return {"name": name, "position": hinge,
            "components": [{"type": "NetworkIdentity"},
                           {"type": "DoorFrame", "Cooldown": 0.5, "DoorKey": locked_by},
                           {"type": "Animator", "Controller": "animators/Door"}],
            "children": [{"name": "Hinge", "children": [
                {"name": "Leaf", "tag": "Scene", "position": [1.0, leaf_h / 2, 0], "scale": [1.96, leaf_h, 0.08],
                 "components": [{"type": "BoxCollider"},
                                {"type": "MeshRenderer", "mesh": "Box", "color": "#6b4a30"},
                                {"type": "DoorOpener", "ActiveText": text, "DistanceLimit": 2.5}]}]}]}


def house_door(house_obj, d, h):
    """The door in a house's south doorway (see house())."""
    x, _, z = house_obj["position"]
    return door(house_obj["name"] + "Door", [x - 1, 0, z - d / 2], h - 0.8)


STORE_X, STORE_Z, STORE_W, STORE_H = 22, 12, 14, 4.0
BACK_WALL_Z = 1.0  # the back room's wall, in the store's own coordinates


def store_back_room():
    """A wall across the store with a doorway: the back room behind it is locked."""
    t, w, h = 0.3, STORE_W, STORE_H
    color = "#c2b280"
    parts = [
        block("BackWallLeft", [-(w / 4 + 0.5), h / 2, BACK_WALL_Z], [w / 2 - 1, h, t], color),
        block("BackWallRight", [w / 4 + 0.5, h / 2, BACK_WALL_Z], [w / 2 - 1, h, t], color),
        block("BackLintel", [0, h - 0.4, BACK_WALL_Z], [2, 0.8, t], color),
    ]
    return {"name": "StoreBackRoom", "tag": "Scene", "position": [STORE_X, 0, STORE_Z], "children": parts}


def world_doors():
    doors = [house_door(town[0], 8, 3.2), house_door(town[1], 8, 3.0), house_door(town[2], 10, 4.0)]
    doors.append(door("StoreBackRoomDoor", [STORE_X - 1, 0, STORE_Z + BACK_WALL_Z], STORE_H - 0.8,
                      locked_by="Store Key", text="Back room (locked: Store Key)"))
    return doors


def notice_board():
    """A board by the road whose prompt tells where the back room's key lies."""
    return {"name": "NoticeBoard", "tag": "Scene", "position": [3, 1.2, 7], "scale": [1.4, 1.0, 0.1],
            "components": [{"type": "BoxCollider"},
                           {"type": "MeshRenderer", "mesh": "Box", "color": "#d8cfb0"},
                           {"type": "ObjectTrigger", "DistanceLimit": 3,
                            "ActiveText": "Notice: the store's back-room key was left in the first house west of the road."}]}


def store_key():
    """The key, turning slowly on the floor of the first house."""
    return {"template": "templates/items/StoreKey", "name": "StoreKey", "position": [-22, 0.3, 12],
            "components": [{"type": "Rotation", "Axis": [0, 90, 0]}]}


# --- spawners: the dead in town and in the woods, supplies in the houses and the store ---------

def enemy_spawner(name, pos, size, templates, most, every):
    """Keeps up to `most` enemies around `pos` while a player is within size.x; server only."""
    return {"name": name, "position": pos, "scale": [size[0], 1, size[1]],
            "components": [{"type": "NetworkIdentity", "ServerOnly": True},
                           {"type": "EnemySpawner", "Objectman": ["templates/" + t for t in templates],
                            "MaxObject": most, "TimeSpawn": every, "PlayerTag": "Player", "PlayerEnter": True}]}


def item_spawner(name, pos, size, items, most, every):
    """Keeps up to `most` pickups of the listed catalog items lying around `pos`; server only."""
    return {"name": name, "position": pos, "scale": [size[0], 1, size[1]],
            "components": [{"type": "NetworkIdentity", "ServerOnly": True},
                           {"type": "ItemSpawner", "Item": ["templates/items/" + i for i in items],
                            "ItemMax": most, "timeSpawn": every, "SpawnOnStart": True, "Offset": [0, 0.1, 0]}]}


def enemy_spawners():
    return [
        enemy_spawner("ZombiesNorth", [10, 10, 60], [16, 10], ["HumanZombie"], 3, 20),
        enemy_spawner("ZombiesSouth", [0, 10, -50], [20, 10], ["HumanZombie"], 3, 20),
        enemy_spawner("WoodsEast", [115, 40, 20], [40, 40], ["Wolf", "HumanZombie"], 3, 30),
        enemy_spawner("WoodsWest", [-115, 40, -40], [40, 40], ["Wolf"], 3, 30),
    ]


def item_spawners():
    food = ["CannedFood", "WaterBottle"]
    return [
        item_spawner("House1Supplies", [-20, 1.5, 10], [8, 6], food + ["MedicalKit"], 2, 90),
        item_spawner("House2Supplies", [-20, 1.5, 30], [6, 6], ["Wood", "Stone", "Metal", "PistolAmmo"], 2, 90),
        item_spawner("StoreShelves", [22, 2, 10], [10, 4], food + ["ShotgunShells", "RifleAmmo"], 3, 60),
        item_spawner("StoreBackRoomShelves", [22, 2, 15], [10, 2],
                     ["MedicalKit", "RifleAmmo", "PistolAmmo", "ShotgunShells"], 3, 60),
    ]


def navigation():
    """The navmesh the zombies and wolves walk: built on the server when the level loads, in the
    background (AINavMesh), for a zombie-sized walker."""
    return {"name": "Navigation", "components": [
        {"type": "NavMeshSurface", "buildOnStart": False, "agentRadius": 0.35, "agentHeight": 1.8,
         "agentMaxClimb": 0.45, "cellSize": 0.3, "cellHeight": 0.2, "tileSize": 64},
        {"type": "AINavMesh"}]}


def sight():
    """How far each player's device has the level's moving things: out to where the fog leaves a
    tenth of a figure (the fog's density is 0.006, squared: exp(-1.5^2) at 250 units)."""
    return {"name": "Sight", "components": [{"type": "NetworkInterest", "Radius": 250}]}


def ground(x, z, lift=0.05):
    return round(height01(x, z) * HEIGHT + lift, 3)


def start_point(name, kind, x, z):
    """Where a hunter stands when the level starts: the server makes it there (AIStartPoint)."""
    return {"name": name, "position": [x, ground(x, z), z],
            "components": [{"type": "AIStartPoint", "Template": "templates/" + kind}]}


def hunters():
    """What hunts the players from the first minute: zombies about the town, wolves in the woods,
    none within reach of where players arrive. Spawners top the level up."""
    walkers = [("HumanZombie", 15, 35), ("HumanZombie", -35, 15), ("HumanZombie", 30, -10),
               ("HumanZombieRunner", -15, 55), ("HumanZombieRunner", 45, 30)]
    wolves = [(80, -60), (-90, 40), (60, 95)]
    objects = [start_point(f"Zombie{i}", kind, x, z) for i, (kind, x, z) in enumerate(walkers)]
    objects += [start_point(f"Wolf{i}", "Wolf", x, z) for i, (x, z) in enumerate(wolves)]
    return {"name": "Hunters", "children": objects}


def zombie_yard():
    """The warehouse yard's zombies keep to the yard: its zone (AtivarZumbis) has them awake while
    they are inside, and one that strays out after a player falls asleep where it stands."""
    yard = [("HumanZombie", -30, -40), ("HumanZombie", -26, -42), ("HumanZombieRunner", -22, -39),
            ("HumanZombie", -28, -46), ("HumanZombie", -23, -46)]
    zone = {"name": "YardZone", "position": [-26, 3, -42],
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [30, 6, 20]},
                           {"type": "AtivarZumbis"}]}
    sleepers = [start_point(f"YardZombie{i}", kind, x, z) for i, (kind, x, z) in enumerate(yard)]
    return {"name": "ZombieYard", "children": [zone] + sleepers}


scene = {"objects": [
    {"name": "VantorManager", "components": [{"type": "VantorManager", "GameKeyVersion": "first_build"}]},
    "MANAGERS",
    {"name": "Render", "components": [
        {"type": "SceneRenderSettings", "ambientLight": "#6d7a86", "fog": True, "fogColor": "#aab6bf",
         "fogDensity": 0.006, "skyTint": "#8fb4d8"}]},
    {"name": "Sun", "rotation": [50, -30, 0],
     "components": [{"type": "Light", "color": "#fff1d6", "intensity": 1.1}]},
    {"name": "Terrain", "tag": "Scene", "position": ORIGIN, "components": [
        {"type": "TerrainCollider", "resolution": RES, "size": [SIZE, HEIGHT, SIZE], "heights": heights},
        {"type": "Terrain", "resolution": RES, "size": [SIZE, HEIGHT, SIZE], "heights": heights,
         "lowColor": "#5d7a3a", "highColor": "#8c8a6a",
         "treePrototypes": [{"mesh": "Tree", "color": "#3f6b35"}, {"mesh": "Tree", "color": "#56803c"}],
         "treeInstances": trees}]},
    {"name": "Road", "position": [0, 0.02, 0], "scale": [0.8, 1, 40],
     "components": [{"type": "MeshRenderer", "mesh": "Plane", "color": "#3c3d3f"}]},
    {"name": "Parking", "position": [30, 0.02, 40], "scale": [4, 1, 2.5],
     "components": [{"type": "MeshRenderer", "mesh": "Plane", "color": "#4a4b4d"}]},
    {"name": "Town", "tag": "Scene", "children": town},
    tower, lift, lift_top,
    {"name": "Spawns", "children": spawners},
    {"name": "Items", "children": PICKUPS},
    store_back_room(), *world_doors(), notice_board(), store_key(),
    {"name": "Spawners", "children": enemy_spawners() + item_spawners()},
    navigation(), sight(), hunters(), zombie_yard(),
    "SPECTRE",
    "CANVAS",
]}



def sparks(o):
    """Solid scenery sparks where a shot meets it (a hit mark with no damage to take)."""
    solid = [c for c in o.get("components", []) if c["type"] in ("BoxCollider", "TerrainCollider")
             and not c.get("isTrigger")]
    if o.get("tag") == "Scene" and solid:
        o["components"].append({"type": "HitMark", "HitFX": "templates/fx/ImpactSpark", "Freeze": True})
    for child in o.get("children", []):
        sparks(child)


for o in scene["objects"]:
    if isinstance(o, dict):  # the placeholders are filled in below
        sparks(o)
text = json.dumps(scene, indent=1)
# Numbers and small records on one line each, so the file reads like the rest of the scenes.
import re
text = re.sub(r"\[\s*(-?[\d.]+(?:,\s*-?[\d.]+)*)\s*\]", lambda m: "[" + re.sub(r"\s+", " ", m.group(1)) + "]", text)
text = re.sub(r"\{\s*(\"position\"[^{}]*?)\s*\}", lambda m: "{" + re.sub(r"\s+", " ", m.group(1)) + "}", text)
# The hand-authored parts, kept as they read in the scene.
MANAGERS = """{"name": "Managers", "components": [
      {"type": "CharacterManager", "CharacterPresets": [
        {"CharacterPrefab": "templates/PlayerA", "Name": "Scout", "Description": "Quick on her feet."},
        {"CharacterPrefab": "templates/PlayerB", "Name": "Mechanic", "Description": "Tough and steady."}]},
      {"type": "PlayerSave"},
      // The level's lists of tagged objects, for whoever asks; the brains search for themselves.
      {"type": "AIManager"}]},
    // The item catalog: its order is part of every stored inventory (templates/items/README.md).
    {"name": "ItemManager", "template": "templates/items/ItemManager"},
    // The recipes, authored beside the catalog.
    {"name": "ItemCrafterManager", "template": "templates/items/ItemCrafterManager"},
    // The player manager answers the publisher's rewards, which are addressed to "GameManager".
    {"name": "GameManager", "components": [
      {"type": "PlayerManager", "Loading": "Canvas/Loading", "AutoRespawn": false, "AskForRespawn": true}]}"""
SPECTRE = """{"name": "SpectreCamera", "position": [0, 12, -25], "rotation": [20, 0, 0], "components": [
      {"type": "Camera", "fieldOfView": 60, "farClipPlane": 800},
      {"type": "AudioListener"},
      {"type": "SpectreCamera"}]}"""
CANVAS = """{"name": "Canvas", "components": [{"type": "Canvas", "scaleMode": 1, "referenceResolution": [1280, 720]}],
     "children": [
      {"name": "HUD", "components": [{"type": "CharacterHUDCanvas"}]},
      {"name": "Popup", "components": [{"type": "Popup"}]},
      // The respawn panel, shown while the local character is dead.
      {"name": "Loading", "active": false, "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Image", "color": "#000000a0"}],
       "children": [
         {"name": "Dead", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0.4], "anchorMax": [0.5, 0.4], "sizeDelta": [600, 80]},
            {"type": "Text", "text": "You died", "fontSize": 56, "alignment": 4, "color": "#e04a3a", "raycastTarget": false}]},
         {"name": "Respawn", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0.6], "anchorMax": [0.5, 0.6], "sizeDelta": [260, 64]},
            {"type": "Image", "color": "#b5452d"},
            {"type": "Button", "onClick": [{"target": "GameManager", "method": "Respawn", "argument": -1}]}],
          "children": [
            {"name": "Label", "components": [
               {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               {"type": "Text", "text": "Respawn", "fontSize": 32, "alignment": 4, "color": "#ffffff", "raycastTarget": false}]}]}]}]}"""
def feedback_widgets():
    """The kill feed, the zombie-kill combo and the name tags: children of the canvas."""
    return """
      // The kill feed: lines hang from the top-right corner, newest at the bottom.
      {"name": "KillFeed", "components": [
         {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-16, 16], "sizeDelta": [0, 0]},
         {"type": "GUIKillBadgeManager", "killBadge": "templates/ui/KillBadge", "LifeTime": 5}]},
      // The zombie-kill combo: "X 2", "X 3", ... under the top of the screen while a chain lasts.
      {"name": "ComboKills", "components": [{"type": "ComboKills", "TempoCombo": 5}]},
      // Every other player's name over its figure.
      {"name": "NameTags", "components": [{"type": "PlayerNameTags", "ShowDistance": 60, "FontSize": 18}]},
      {"name": "ComboTexto", "components": [
         {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 90], "sizeDelta": [300, 60]},
         {"type": "Text", "text": "", "fontSize": 48, "alignment": 4, "color": "#ff9900", "raycastTarget": false}]},"""


def scoreboard():
    """The scoreboard page of the HUD, shut at start: every player's kills and deaths by team,
    listed again each time the page opens."""
    return """
        // The scoreboard: the HUD's panel keys open and shut it by its name.
        {"name": "Scoreboard", "active": false, "components": [
           {"type": "PanelInstance"},
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"type": "Image", "color": "#00000060", "raycastTarget": false},
           {"type": "GUIScoreBarLoader", "Canvas": "Canvas/HUD/Root/Scoreboard/Board/List",
            "GUIScorePrefab": "templates/ui/ScoreBar", "GUITeamPrefab": "templates/ui/TeamBar"}],
         "children": [
           {"name": "Board", "components": [
              {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
               "anchoredPosition": [0, 90], "sizeDelta": [640, 0]}],
            "children": [
              {"name": "Title", "components": [
                 {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 48]},
                 {"type": "Image", "color": "#1b1f24e0", "raycastTarget": false}],
               "children": [
                 {"name": "Label", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Text", "text": "Scoreboard", "fontSize": 30, "alignment": 4, "color": "#ffffff", "raycastTarget": false}]}]},
              {"name": "Columns", "components": [
                 {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0],
                  "anchoredPosition": [0, 48], "sizeDelta": [0, 30]},
                 {"type": "Image", "color": "#2b3038e0", "raycastTarget": false}],
               "children": [
                 {"name": "Name", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.6, 1], "anchoredPosition": [8, 0], "sizeDelta": [-16, 0]},
                    {"type": "Text", "text": "Player", "fontSize": 20, "alignment": 3, "color": "#c8c8c8", "raycastTarget": false}]},
                 {"name": "Kills", "components": [
                    {"type": "RectTransform", "anchorMin": [0.6, 0], "anchorMax": [0.8, 1], "sizeDelta": [0, 0]},
                    {"type": "Text", "text": "Kills", "fontSize": 20, "alignment": 4, "color": "#c8c8c8", "raycastTarget": false}]},
                 {"name": "Deads", "components": [
                    {"type": "RectTransform", "anchorMin": [0.8, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Text", "text": "Deaths", "fontSize": 20, "alignment": 4, "color": "#c8c8c8", "raycastTarget": false}]}]},
              // The rows: a team's name before its players, each row below the last.
              {"name": "List", "components": [
                 {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0],
                  "anchoredPosition": [0, 78], "sizeDelta": [0, 0]}]}]}]}"""



# --- inventory screens (begin) ---------------------------------------------------------------
# The HUD's "Inventory" and "Craft" pages and the shortcut bar, on the 1280 x 720 canvas: the
# player's slot grid with the item tooltips, the craft list, and nine bar buttons (keys 1-9)
# along the bottom, between the HUD's bars and the held item in the lower right, shown
# while playing; all under the HUD's Root, which it hides while the local character is dead.
def rect(x, y, w, h, ax=0.0, ay=0.0):
    return ('{"type": "RectTransform", "anchorMin": [%s, %s], "anchorMax": [%s, %s], "pivot": [%s, %s], '
            '"anchoredPosition": [%s, %s], "sizeDelta": [%s, %s]}' % (ax, ay, ax, ay, ax, ay, x, y, w, h))


def label(name, text, x, y, w, h, size, align=3, color="#ffffff"):
    return ('{"name": "%s", "components": [%s, {"type": "Text", "text": "%s", "fontSize": %d, "alignment": %d, '
            '"color": "%s", "wordWrap": false, "raycastTarget": false}]}' % (name, rect(x, y, w, h), text, size, align, color))


def tooltip_button(name, x, y):
    return ('{"name": "%s", "components": [%s, {"type": "Image", "color": "#b5452d"}, '
            '{"type": "Button", "onClick": [{"target": "Canvas/HUD/Root/Inventory/Using", "method": "%s"}]}], '
            '"children": [%s]}' % (name, rect(x, y, 140, 34), name, label("Label", name, 0, 0, 140, 34, 18, 4)))


def inventory_page():
    grid = ('{"name": "Bag", "components": [%s, {"type": "Image", "color": "#101216c0"}, '
            '{"type": "GUIPlayerItemLoader", "Canvas": "Canvas/HUD/Root/Inventory/Bag/Grid", '
            '"Item": "templates/ui/InventorySlot", "Type": "Inventory", "Size": 5, "Spacing": 3}], '
            '"children": [%s, {"name": "Grid", "components": [%s]}]}'
            % (rect(0, 0, 344, 460, 0.5, 0.5), label("Title", "Inventory", 8, -34, 300, 30, 24),
               '{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], '
               '"anchoredPosition": [0, 0], "sizeDelta": [0, 0]}'))
    details = ('{"name": "Details", "components": [%s, {"type": "Image", "color": "#000000d0", "raycastTarget": false}, '
               '{"type": "TooltipDetails", "Header": "Canvas/HUD/Root/Inventory/Details/Header", '
               '"Content": "Canvas/HUD/Root/Inventory/Details/Content"}], "children": [%s, %s]}'
               % (rect(0, 0, 260, 96), label("Header", "", 8, 4, 244, 26, 20),
                  '{"name": "Content", "components": [%s, {"type": "Text", "fontSize": 15, "color": "#cccccc", '
                  '"wordWrap": true, "raycastTarget": false}]}' % rect(8, 32, 244, 60)))
    using = ('{"name": "Using", "components": [%s, {"type": "PanelsManager", "Pages": ["Canvas/HUD/Root/Inventory/Using/inventory"]}, '
             '{"type": "TooltipUsing"}], "children": [{"name": "inventory", "components": [{"type": "PanelInstance"}], '
             '"children": [%s, %s, %s]}]}'
             % (rect(0, 0, 140, 102), tooltip_button("Use", 0, 0), tooltip_button("Unequip", 0, 34),
                tooltip_button("Delete", 0, 68)))
    return ('{"name": "Inventory", "active": false, "components": [{"type": "PanelInstance"}, '
            '{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], '
            '"children": [%s, %s, %s]}' % (grid, details, using))


def craft_page():
    # The title stands above the list, outside its mask; the list scrolls, as the recipes run
    # longer than the 520 units shown.
    return ('{"name": "Craft", "active": false, "components": [{"type": "PanelInstance"}, '
            '{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], '
            '"children": [%s, {"name": "Recipes", "components": [%s, {"type": "Image", "color": "#101216c0"}, '
            '{"type": "RectMask2D"}, {"type": "ScrollRect", "content": "Canvas/HUD/Root/Craft/Recipes/List", '
            '"scrollSensitivity": 48}, '
            '{"type": "GUICraftListLoader", "Canvas": "Canvas/HUD/Root/Craft/Recipes/List", '
            '"GUICraftPrefab": "templates/ui/CraftRow", "GUICraftingPrefab": "templates/ui/CraftingRow", '
            '"GUICraftNeed": "templates/ui/CraftNeed"}], "children": [{"name": "List", "components": [%s]}]}]}'
            % ('{"name": "Title", "components": [%s, {"type": "Text", "text": "Craft", "fontSize": 24, "alignment": 3, '
               '"color": "#ffffff", "wordWrap": false, "raycastTarget": false}]}' % rect(-65, -279, 300, 30, 0.5, 0.5),
               rect(0, 0, 440, 520, 0.5, 0.5),
               '{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], '
               '"anchoredPosition": [0, 0], "sizeDelta": [0, 0]}'))


def shortcut_bar():
    buttons = []
    for i in range(9):
        buttons.append(
            '{"name": "Shortcut%d", "components": [%s, {"type": "Image", "color": "#1e2024c0"}, '
            '{"type": "GUIItemCollector", "Icon": "Canvas/HUD/Root/ShortcutBar/Shortcut%d/Icon", "UpdateEnabled": true}, '
            '{"type": "DropShortcut", "ShortcutIndex": %d, "Key": "Alpha%d"}, {"type": "DragShortcut"}, '
            '{"type": "Button", "onClick": [{"target": "Canvas/HUD/Root/ShortcutBar/Shortcut%d", "method": "UseItem"}]}], '
            '"children": [{"name": "Icon", "components": [%s, {"type": "Image", "raycastTarget": false}]}, %s]}'
            % (i, rect(i * 52, 0, 48, 48), i, i, i + 1, i,
               '{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-10, -10]}',
               label("Key", str(i + 1), 4, 2, 20, 18, 14, 0, "#bbbbbb")))
    # From x 276 to 740 on the 1280-unit canvas: right of the HUD's bars (which end at 260) and
    # left of the held item.
    return ('{"name": "ShortcutBar", "components": [%s], "children": [%s]}'
            % (rect(-132, -8, 464, 48, 0.5, 1.0), ", ".join(buttons)))


# --- inventory screens (end) -----------------------------------------------------------------

# --- The HUD: bars, the panels the keys open, the pickup line, skins, the fade -----------------
HUD_ROOT = "Canvas/HUD/Root"
HUD_PAGES = ["Inventory", "Craft", "InGameMenu", "Scoreboard", "InventoryTrade"]


def hud_rect(anchor_min, anchor_max, pivot, position, size):
    return {"type": "RectTransform", "anchorMin": anchor_min, "anchorMax": anchor_max, "pivot": pivot,
            "anchoredPosition": position, "sizeDelta": size}


def hud_text(text, size, alignment, color="#ffffff"):
    return {"type": "Text", "text": text, "fontSize": size, "alignment": alignment, "color": color,
            "raycastTarget": False}


def hud_bar(name, caption, row, color):
    """A value bar at the lower left, row 0 the lowest: a dark background, the fill, the value."""
    path = HUD_ROOT + "/Bars/" + name
    return {"name": name, "components": [
        hud_rect([0, 1], [0, 1], [0, 1], [0, -row * 34], [240, 26]),
        {"type": "Image", "color": "#000000a0"},
        {"type": "ValueBar", "Bar": path + "/Fill", "BarBG": path, "ValueText": path + "/Value"}],
        "children": [
            {"name": "Fill", "components": [hud_rect([0, 0], [0, 1], [0, 0], [0, 0], [240, 0]),
                                            {"type": "Image", "color": color}]},
            {"name": "Caption", "components": [hud_rect([0, 0], [1, 1], [0, 0], [8, 0], [-16, 0]),
                                               hud_text(caption, 16, 3)]},
            {"name": "Value", "components": [hud_rect([0, 0], [1, 1], [0, 0], [8, 0], [-16, 0]),
                                             hud_text("", 16, 5)]}]}


def hud_button(name, label, y, on_click):
    return {"name": name, "components": [
        hud_rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, y], [260, 50]),
        {"type": "Image", "color": "#3a4a5a"},
        {"type": "Button", "onClick": on_click}],
        "children": [{"name": "Label", "components": [hud_rect([0, 0], [1, 1], [0, 0], [0, 0], [0, 0]),
                                                      hud_text(label, 24, 4)]}]}


def hud_page(name, children=(), extra=()):
    """A page of the HUD's switcher, shut at the start; filled by the screens that use it."""
    return {"name": name, "active": False,
            "components": [hud_rect([0, 0], [1, 1], [0, 0], [0, 0], [0, 0]), {"type": "PanelInstance"}] + list(extra),
            "children": list(children)}


def hud_menu_page():
    """Escape's page: back to the game, or back to the main menu."""
    close = {"target": "Canvas/HUD", "method": "ClosePanelByName", "argument": "InGameMenu"}
    page = HUD_ROOT + "/InGameMenu"
    return hud_page("InGameMenu", [
        {"name": "Shade", "components": [hud_rect([0, 0], [1, 1], [0, 0], [0, 0], [0, 0]),
                                         {"type": "Image", "color": "#000000a0", "raycastTarget": False}]},
        {"name": "Title", "components": [hud_rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -150], [600, 60]),
                                         hud_text("Paused", 44, 4)]},
        hud_button("Resume", "Resume", -50, [close, {"target": page, "method": "Resume"}]),
        hud_button("Quit", "Quit to menu", 20, [{"target": page, "method": "Disconnect"}])],
        [{"type": "GameMenuCanvas"}])


def hud_object():
    """The HUD canvas: its switcher and bars on Canvas/HUD, everything it hides under Root."""
    root = HUD_ROOT + "/"
    return hud_json({"name": "HUD", "components": [
        {"type": "CharacterHUDCanvas", "Pages": [root + p for p in HUD_PAGES], "Canvas": HUD_ROOT,
         "HPbar": root + "Bars/Health", "FoodBar": root + "Bars/Food", "WaterBar": root + "Bars/Water"},
        {"type": "PickupNotice", "Notice": root + "Pickup"},
        {"type": "StyleManager", "Skins": ["skins/HUD", "skins/Menu"]},
        {"type": "FadeComponent", "BG": "textures/hud/Fade.png", "LoadingBG": "textures/hud/Loading.png"},
        {"type": "TooltipsManager"}],
        "children": [{"name": "Root", "components": [hud_rect([0, 0], [1, 1], [0, 0], [0, 0], [0, 0])], "children": [
            {"name": "Bars", "components": [hud_rect([0, 1], [0, 1], [0, 1], [20, -20], [240, 94])], "children": [
                hud_bar("Health", "Health", 2, "#c0392b"), hud_bar("Food", "Food", 1, "#c98a2e"),
                hud_bar("Water", "Water", 0, "#2e86c9")]},
            {"name": "Pickup", "components": [hud_rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -150], [600, 36]),
                                              hud_text("", 22, 4)]},
            loads(inventory_page()), loads(craft_page()), hud_menu_page(), loads(scoreboard()),
            hud_page("InventoryTrade"), loads(shortcut_bar())]}]})


def loads(text):
    """A page written as scene text (its // notes left out) as the records hud_json writes."""
    return json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))


def hud_json(o):
    """The HUD's text, indented as the canvas around it, short lists and rectangles on one line."""
    text = json.dumps(o, indent=1, ensure_ascii=False)
    text = re.sub(r"\[\s*(-?[\d.]+(?:,\s*-?[\d.]+)*)\s*\]", lambda m: "[" + re.sub(r"\s+", " ", m.group(1)) + "]", text)
    text = re.sub(r"\{\s*(\"type\": \"(?:RectTransform|Image|Text|PanelInstance|GameMenuCanvas)\"[^{}\[\]]*?)\s*\}",
                  lambda m: "{" + re.sub(r"\s*\n\s*", " ", m.group(1)) + "}", text)
    return text.replace("\n", "\n      ")


def write_hud_pictures():
    """The fade's white and the loading picture's dark blue, as small PNG files."""
    import struct
    import zlib

    def png(path, rgba):
        raw = b"".join(b"\0" + bytes(rgba) * 4 for _ in range(4))
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                    struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    folder = os.path.join(os.path.dirname(OUT), "..", "textures", "hud")
    png(os.path.join(folder, "Fade.png"), [255, 255, 255, 255])
    png(os.path.join(folder, "Loading.png"), [16, 24, 40, 255])


HUD_PLACEHOLDER = '{"name": "HUD", "components": [{"type": "CharacterHUDCanvas"}]}'
assert HUD_PLACEHOLDER in CANVAS, "the canvas no longer holds the HUD's placeholder"
CANVAS = CANVAS.replace(HUD_PLACEHOLDER + ",", hud_object() + "," + feedback_widgets())
write_hud_pictures()

text = text.replace('"MANAGERS"', MANAGERS).replace('"SPECTRE"', SPECTRE).replace('"CANVAS"', CANVAS)
header = ("// The first level: a small town in a valley, with a water tower to climb and a lift.\n"
          "// Written by scripts/make-zombieland.py; change the layout there. Hosting loads it on\n"
          "// the host and on every client that joins.\n")
with open(OUT, "w") as f:
    f.write(header + text + "\n")
print("wrote", os.path.normpath(OUT))
