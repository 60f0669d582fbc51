// The plant dialogs' entry points for the host. C linkage, default visibility, UI thread only.
// Each builds its dialog afresh, shows it modally and disposes of it before returning; the result
// is 1 when the user closed it with OK, else 0. Plants and buffers belong to the caller.
#pragma once

#include "host/ZemTypes.h"

class CKyPlant;

extern "C" {
// Sets the age of nPlants plants (ppPlant may be null when nPlants is 0). The ages are written
// while the dialog is open, whichever way it closes.
ZEM_EXPORT int gEditPlants(CKyPlant** ppPlant, int nPlants);
// Asks how to randomise plants; the three outputs are written only on OK.
ZEM_EXPORT int gRandomizePlant(HWND m_Owner, bool& bSeed, bool& bRotation, float& rScale);
// Lets the user pick an entry of a legacy plant library. On OK writes the library's folder,
// separator and base name into pFileName (260 characters) and the entry's key into pKey
// (MaxChars characters), both terminated; a choice that does not fit is refused (result 0,
// buffers untouched).
ZEM_EXPORT int gLaunchLegacyPlantForm(ZChar* pFileName, ZChar* pKey, int MaxChars);
// Edits a legacy plant's diameter, season and pruning; the plant is written only on OK.
ZEM_EXPORT int g_LaunchLegacyPlantEditor(CKyPlant* pPlant, float m_ToMeters);
}
