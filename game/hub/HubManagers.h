#pragma once
// Every manager the hub gathers, for the hub's assembly (which sits above all of them).
#include "game/hud/CharacterHUDCanvas.h"
#include "game/items/ItemCrafterManager.h"
#include "game/items/ItemManager.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/SceneManager.h"
#include "game/players/PlayerManager.h"
#include "game/save/CharacterManager.h"
#include "game/save/PlayerSave.h"
#include "game/ui/menus/Popup.h"
