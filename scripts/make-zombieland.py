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



def navigation():
    """The navmesh the zombies and wolves walk: built on the server when the level loads, in the
    background (AINavMesh), for a zombie-sized walker."""
    return {"name": "Navigation", "components": [
        {"type": "NavMeshSurface", "buildOnStart": False, "agentRadius": 0.35, "agentHeight": 1.8,
         "agentMaxClimb": 0.45, "cellSize": 0.3, "cellHeight": 0.2, "tileSize": 64},
        {"type": "AINavMesh"}]}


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
    navigation(), hunters(), zombie_yard(),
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
      {"type": "ItemCrafterManager"},
      {"type": "PlayerSave"}]},
    // The item catalog: its order is part of every stored inventory (templates/items/README.md).
    {"name": "ItemManager", "template": "templates/items/ItemManager"},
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
      // The kill feed: lines hang from the top-right corner, newest at the bottom.
      {"name": "KillFeed", "components": [
         {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-16, 16], "sizeDelta": [0, 0]},
         {"type": "GUIKillBadgeManager", "killBadge": "templates/ui/KillBadge", "LifeTime": 5}]},
      // The zombie-kill combo: "X 2", "X 3", ... under the top of the screen while a chain lasts.
      {"name": "ComboKills", "components": [{"type": "ComboKills", "TempoCombo": 5}]},
      // Every other player's name over its figure.
      {"name": "NameTags", "components": [{"type": "PlayerNameTags", "ShowDistance": 60}]},
      {"name": "ComboTexto", "components": [
         {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 90], "sizeDelta": [300, 60]},
         {"type": "Text", "text": "", "fontSize": 48, "alignment": 4, "color": "#ff9900", "raycastTarget": false}]},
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
text = text.replace('"MANAGERS"', MANAGERS).replace('"SPECTRE"', SPECTRE).replace('"CANVAS"', CANVAS)
header = ("// The first level: a small town in a valley, with a water tower to climb and a lift.\n"
          "// Written by scripts/make-zombieland.py; change the layout there. Hosting loads it on\n"
          "// the host and on every client that joins.\n")
with open(OUT, "w") as f:
    f.write(header + text + "\n")
print("wrote", os.path.normpath(OUT))
