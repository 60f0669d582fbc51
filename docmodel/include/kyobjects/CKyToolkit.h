// Services of the document model that are not tied to one document: file search, the
// texture-embedding setting, the solar position and the archiving switch. Owned by the host
// (CCPServices::GetToolkit). User-interface thread; SolarAngleCalculator may be called from
// any thread.
#pragma once

#include "KyText.h"
#include "KyVersion.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class CConvertMaterialLibNotify;

class KY_EXPORT CKyToolkit {
public:
    // The year every SolarAngleCalculator day number belongs to (a year of 365 days).
    static constexpr int kSolarReferenceYear = 2025;

    CKyToolkit();

    // Finds a file by name and writes its full path (at most 259 characters and a terminator)
    // into path, which holds kKyPathChars characters. Looks, in this order, at:
    //   1. the name itself when it is an absolute path of an existing file;
    //   2. each folder of the settings value "Search" (folders each followed by ";");
    //   3. the folder of the current drawing, when the host set one (SetDrawingFolder);
    //   4. the project's data folders: the "data" folder beside this library, the library's
    //      own folder and the installed data folder.
    // In 2 ... 4 the name is tried as given (relative) and by its file name alone. A name
    // "<base>.dll" also matches this platform's "lib<base>.so". Returns nonzero when found;
    // the buffer is left unchanged when nothing is found or the found path does not fit.
    int FindFile(const KyChar* name, KyChar* path);
    // The same search returning the path (empty when not found).
    std::filesystem::path FindPath(std::u16string_view name) const;

    // Folder of the drawing being edited (empty: none); set by the host.
    void SetDrawingFolder(const std::filesystem::path& folder) { m_DrawingFolder = folder; }
    const std::filesystem::path& DrawingFolder() const { return m_DrawingFolder; }
    // The folders searched in step 4.
    static std::vector<std::filesystem::path> DataFolders();
    // The folder of the loaded KyObjects library.
    static std::filesystem::path ModuleFolder();

    // Whether new textures are embedded in materials: the settings value "Embed", 1 when
    // absent or unreadable.
    int AutoEmbed() const;

    // Folder of the last texture chosen; the texture dialogs start there and write it.
    KyChar m_LastTexturePath[kKyPathChars] = {};

    // 1 while the host prepares a document for export (model files, farm jobs): textures are
    // then loaded in full and kept with the document. 0 otherwise.
    void SetArchiving(int on) { m_Archiving = on; }
    int Archiving() const { return m_Archiving; }

    // Solar position for a day and clock time of the year kSolarReferenceYear:
    //   day       0 = 1 January ... 364 = 31 December (values outside wrap into the year);
    //   minutes   local clock minutes after midnight (0 ... 1439; others carry into days);
    //   daylight  nonzero: the clock is one hour ahead of standard time;
    //   latitude  degrees, north positive; longitude degrees, east positive;
    //   timeZone  hours east of UTC (UTC-7 is -7);
    //   azimuth   radians from north, clockwise seen from above (east +pi/2), -pi ... pi;
    //   altitude  radians above the horizon, atmospheric refraction included (standard
    //             atmosphere 1010 mbar, 10 C, sea level).
    // The position agrees with SolarPosition::compute to better than 1e-4 degrees.
    // Out-of-range or non-finite inputs give azimuth 0 and altitude -pi/2 (the sun below).
    static void SolarAngleCalculator(int day, int minutes, int daylight, float latitude, float longitude,
                                     float timeZone, float& azimuth, float& altitude);
    // The same in double precision.
    static void SolarAngles(int day, double minutes, int daylight, double latitude, double longitude,
                            double timeZone, double& azimuth, double& altitude);

    // Converts a legacy material library (*.mlib, docs/formats.md) into material files: each
    // entry becomes "<key>.KyMaterial" in the folder named after the library beside it
    // ("Stone.mlib" -> "Stone/"), below sub-folders for the library's folders when bFolders is
    // nonzero, and replacing files that exist when bReplace is nonzero (else they are kept).
    // Reports to the notifier (may be null): start with the number of entries, progress after
    // each entry, and always a finish report; a progress or start report answered with 0 stops
    // the conversion. Returns the number of material files written, or -1 when the library
    // cannot be read (nothing is written then).
    int ConvertOldMaterialLib(const KyChar* path, int bFolders, int bReplace, CConvertMaterialLibNotify* notify);

private:
    std::filesystem::path m_DrawingFolder;
    int m_Archiving = 0;
};
