/*
 * Turns a Qt locale into a Windows locale identifier by scanning two constant tables. The regional
 * table is tried first and settles any language it lists, either by territory or by that
 * language's first row. Only languages missing from it reach the neutral table, which ignores the
 * territory, and a language in neither table ends at a fixed fallback value. The tables are never
 * written, so calls share no changing state.
 */
#include "CultureId.h"

#include <array>

namespace zem {

namespace {

// One table entry. A Windows identifier keeps the primary language in its low ten bits and the
// regional variant above them: 0x0809 is variant 2 of language 0x09, since 2 * 0x400 + 0x09 =
// 0x0809.
struct CultureRow {
    QLocale::Language language;
    QLocale::Territory territory;  // AnyTerritory: the language's default
    int lcid;
};

using L = QLocale;

// First row of a language is its default when the territory is not listed.
constexpr std::array kCultures{
    CultureRow{L::English, L::UnitedStates, 0x0409}, CultureRow{L::English, L::UnitedKingdom, 0x0809},
    CultureRow{L::English, L::Australia, 0x0C09},    CultureRow{L::English, L::Canada, 0x1009},
    CultureRow{L::English, L::NewZealand, 0x1409},   CultureRow{L::English, L::Ireland, 0x1809},
    CultureRow{L::English, L::SouthAfrica, 0x1C09},  CultureRow{L::English, L::India, 0x4009},
    CultureRow{L::English, L::Singapore, 0x4809},

    CultureRow{L::Spanish, L::Spain, 0x0C0A},        CultureRow{L::Spanish, L::Mexico, 0x080A},
    CultureRow{L::Spanish, L::Guatemala, 0x100A},    CultureRow{L::Spanish, L::CostaRica, 0x140A},
    CultureRow{L::Spanish, L::Panama, 0x180A},       CultureRow{L::Spanish, L::DominicanRepublic, 0x1C0A},
    CultureRow{L::Spanish, L::Venezuela, 0x200A},    CultureRow{L::Spanish, L::Colombia, 0x240A},
    CultureRow{L::Spanish, L::Peru, 0x280A},         CultureRow{L::Spanish, L::Argentina, 0x2C0A},
    CultureRow{L::Spanish, L::Ecuador, 0x300A},      CultureRow{L::Spanish, L::Chile, 0x340A},
    CultureRow{L::Spanish, L::Uruguay, 0x380A},      CultureRow{L::Spanish, L::Paraguay, 0x3C0A},
    CultureRow{L::Spanish, L::Bolivia, 0x400A},      CultureRow{L::Spanish, L::ElSalvador, 0x440A},
    CultureRow{L::Spanish, L::Honduras, 0x480A},     CultureRow{L::Spanish, L::Nicaragua, 0x4C0A},
    CultureRow{L::Spanish, L::PuertoRico, 0x500A},   CultureRow{L::Spanish, L::UnitedStates, 0x540A},
    CultureRow{L::Spanish, L::LatinAmerica, 0x580A},

    CultureRow{L::French, L::France, 0x040C},        CultureRow{L::French, L::Belgium, 0x080C},
    CultureRow{L::French, L::Canada, 0x0C0C},        CultureRow{L::French, L::Switzerland, 0x100C},
    CultureRow{L::French, L::Luxembourg, 0x140C},    CultureRow{L::French, L::Monaco, 0x180C},
    CultureRow{L::French, L::Reunion, 0x200C},       CultureRow{L::French, L::CongoKinshasa, 0x240C},
    CultureRow{L::French, L::Senegal, 0x280C},       CultureRow{L::French, L::Cameroon, 0x2C0C},
    CultureRow{L::French, L::IvoryCoast, 0x300C},    CultureRow{L::French, L::Mali, 0x340C},
    CultureRow{L::French, L::Morocco, 0x380C},       CultureRow{L::French, L::Haiti, 0x3C0C},

    CultureRow{L::Italian, L::Italy, 0x0410},        CultureRow{L::Italian, L::Switzerland, 0x0810},

    CultureRow{L::German, L::Germany, 0x0407},       CultureRow{L::German, L::Switzerland, 0x0807},
    CultureRow{L::German, L::Austria, 0x0C07},       CultureRow{L::German, L::Luxembourg, 0x1007},
    CultureRow{L::German, L::Liechtenstein, 0x1407},

    CultureRow{L::Czech, L::AnyTerritory, 0x0405},
    CultureRow{L::Polish, L::AnyTerritory, 0x0415},
    CultureRow{L::Korean, L::AnyTerritory, 0x0412},
    CultureRow{L::Japanese, L::AnyTerritory, 0x0411},

    CultureRow{L::Chinese, L::China, 0x0804},        CultureRow{L::Chinese, L::Taiwan, 0x0404},
    CultureRow{L::Chinese, L::HongKong, 0x0C04},     CultureRow{L::Chinese, L::Singapore, 0x1004},
    CultureRow{L::Chinese, L::Macau, 0x1404},
};

// Neutral identifiers (the primary language id) of a few more languages, so that an unsupported
// system language is still reported faithfully; all of them choose English.
constexpr std::array kNeutral{
    CultureRow{L::Dutch, L::AnyTerritory, 0x0013},      CultureRow{L::Portuguese, L::AnyTerritory, 0x0016},
    CultureRow{L::Russian, L::AnyTerritory, 0x0019},    CultureRow{L::Swedish, L::AnyTerritory, 0x001D},
    CultureRow{L::Danish, L::AnyTerritory, 0x0006},     CultureRow{L::Finnish, L::AnyTerritory, 0x000B},
    CultureRow{L::Greek, L::AnyTerritory, 0x0008},      CultureRow{L::Hungarian, L::AnyTerritory, 0x000E},
    CultureRow{L::Turkish, L::AnyTerritory, 0x001F},    CultureRow{L::NorwegianBokmal, L::AnyTerritory, 0x0014},
};

}  // namespace

// Examples: French in Belgium gives 0x080C by exact match, French in a territory without a row
// gives 0x040C from the first French row, and Portuguese in Brazil gives the neutral 0x0016.
int cultureLcid(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    // The C locale has no row in either table, so without this test it would fall through to
    // 0x1000.
    if (language == QLocale::C) return 0x007F;
    // The territory is a mutable copy because Chinese without one is filled in from the script
    // below. Otherwise the first Chinese row, China, would be chosen for traditional script too.
    QLocale::Territory territory = locale.territory();
    // Traditional Chinese without a region reads as Taiwan, simplified as China.
    if (language == QLocale::Chinese && territory == QLocale::AnyTerritory)
        territory = locale.script() == QLocale::TraditionalChineseScript ? QLocale::Taiwan : QLocale::China;
    // Remembers the first row of the language during the scan, so one pass finds both the exact
    // match and the default.
    const CultureRow* first = nullptr;
    for (const CultureRow& row : kCultures) {
        if (row.language != language) continue;
        if (!first) first = &row;
        // An AnyTerritory row accepts whatever territory the locale has, so Polish gives 0x0415
        // everywhere. Such a row placed ahead of regional rows of the same language would hide
        // them.
        if (row.territory == territory || row.territory == QLocale::AnyTerritory) return row.lcid;
    }
    // Reached when the language is listed but its territory is not: German in Belgium gives
    // 0x0407. The order of rows within a language therefore matters, but only for which one comes
    // first.
    if (first) return first->lcid;
    // The territory is not compared here, so Dutch gives 0x0013 for both the Netherlands and
    // Belgium.
    for (const CultureRow& row : kNeutral)
        if (row.language == language) return row.lcid;
    return 0x1000;
}

// Asks for the system locale on each call, so a default set with QLocale::setDefault does not
// affect the result.
int currentCultureLcid() { return cultureLcid(QLocale::system()); }

}  // namespace zem
