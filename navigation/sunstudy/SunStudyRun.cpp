/*
 * Renders a sun study as a series of pictures, moving the sun to the moment of each frame. The
 * frame count and moments are computed from the record alone, while m_run does the rendering, the
 * progress display and the writing. render() changes the document's sun as it goes, and a scope
 * guard restores it on every way out.
 */
#include "SunStudyRun.h"

#include "host/CNavInfo.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKySun.h>
#include <kyobjects/CKyView.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace zem {

namespace {

// Remembers the sun's date, time and modes and puts them back when the run ends, however it ends.
class SunRestorer {
public:
    // Must be created before the sun is changed, since it saves what it finds. A null sun makes
    // both the constructor and the destructor do nothing.
    explicit SunRestorer(CKySun* sun) : m_sun(sun) {
        if (!m_sun) return;
        m_flags = m_sun->Flags();
        m_daylight = m_sun->DaylightTime();
        m_date = m_sun->Date();
        m_time = m_sun->Time();
    }
    ~SunRestorer() {
        if (!m_sun) return;
        m_sun->SetFlags(m_flags);
        m_sun->SetDaylightTime(m_daylight);
        m_sun->SetDate(m_date);
        m_sun->SetTime(m_time);
    }
    // A copy would put the sun back a second time, at the end of its own scope.
    SunRestorer(const SunRestorer&) = delete;
    SunRestorer& operator=(const SunRestorer&) = delete;

private:
    CKySun* m_sun;
    int m_flags = 0;
    int m_daylight = 0;
    int m_date = 0;
    int m_time = 0;
};

constexpr int kSunGivenDirectly = 1;
// The bit of m_SunFlags that the dialog's showText box sets.
constexpr int kStampFlag = 1;

}  // namespace

SunStudyRun::SunStudyRun(ProductionTarget target) : m_run(std::move(target)) {}

// The added one counts the starting moment: 60 minutes in steps of 15 give 60 / 15 + 1 = 5 frames.
// A remainder is dropped, so 50 minutes give 4.
int SunStudyRun::frameCount(const CNavInfo& info) {
    // A step below one would divide by zero; the dialog never offers it.
    if (info.m_SunType == 1) return info.m_SunDays / std::max(1, info.m_SunDaysPerFrame) + 1;
    return info.m_SunMinutes / std::max(1, info.m_SunMinutesPerFrame) + 1;
}

// Index 0 is the study's start. With day 172, time 600 and 15 minutes per frame, index 3 falls on
// June 21 at 10:45. UTC has no clock changes, so the steps stay even, and a daily study that
// passes midnight moves on to the next date.
QDateTime SunStudyRun::frameMoment(const CNavInfo& info, int index) {
    QDateTime moment(QDate(2009, 1, 1), QTime(0, 0), QTimeZone::utc());
    moment = moment.addDays(info.m_SunDay - 1).addSecs(static_cast<qint64>(info.m_SunTime) * 60);
    if (info.m_SunType == 1) return moment.addDays(static_cast<qint64>(index) * info.m_SunDaysPerFrame);
    return moment.addSecs(static_cast<qint64>(index) * info.m_SunMinutesPerFrame * 60);
}

// Month/day and 24-hour time, each padded to two digits, as in "06/21 10:45".
QString SunStudyRun::stampText(const QDateTime& moment) {
    return QString::asprintf("%.2i/%.2i %.2i:%.2i", moment.date().month(), moment.date().day(),
                             moment.time().hour(), moment.time().minute());
}

void SunStudyRun::drawStamp(QImage& picture, const QString& text) {
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(12.0);
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The folder is empty when the target has no record.
void SunStudyRun::summarize(bool complete) const {
    const CNavInfo* nav = m_run.target().nav;
    m_run.summarize(complete, nav ? QString::fromUtf16(nav->m_SunFolder) : QString(), framesWritten());
}

bool SunStudyRun::render() {
    CNavInfo* nav = m_run.target().nav;
    if (!nav) return false;
    const CNavInfo& info = *nav;
    m_run.prepareFixedSize(info.m_SunSize[0], info.m_SunSize[1], info.m_SunBrightness, info.m_SunBurn,
                           info.m_SunSaturation, false);
    CKyView* view = m_run.navView();
    CKySun* sun = view && view->Doc() ? view->Doc()->Sun() : nullptr;
    // Declared before the first change to the sun, so the early returns in the loop restore it as
    // well.
    SunRestorer restore(sun);
    if (sun) {
        // With the direct mode off the sun follows the date and time of each frame.
        sun->SetFlags(sun->Flags() & ~kSunGivenDirectly);
        sun->SetDaylightTime(0);
    }
    m_run.refresh();

    const QString folder = QString::fromUtf16(info.m_SunFolder);
    const bool stamp = (info.m_SunFlags & kStampFlag) != 0;
    // The record counts frames from 1 and the loop from 0, with last excluded. For 24 frames,
    // start 5 and maximum 10, first is 4 and last is 10, so six frames are rendered. A start
    // beyond the end renders none and still returns true.
    const int last = std::min(frameCount(info), info.m_SunMaxFrame);
    const int first = std::max(0, info.m_SunStartFrame - 1);
    m_run.beginProgress(localString(601), last - first);
    for (int i = first; i < last; ++i) {
        // Progress counts from 1 within this run, whereas writeFrame gets i, the frame's place in
        // the whole study.
        m_run.showFrame(i - first + 1);
        const QDateTime moment = frameMoment(info, i);
        if (sun) {
            sun->SetTime(moment.time().hour() * 60 + moment.time().minute());
            // The sun's date counts from 0 here, unlike dayOfYear: June 21, day 172 of 2009, is
            // passed as 171.
            sun->SetDate(moment.date().dayOfYear() - 1);
        }
        if (!m_run.renderFrame(info.m_SunPasses, ProductionRun::FrameKind::SunStudy)) return false;
        const QString text = stamp ? stampText(moment) : QString();
        const bool written = m_run.writeFrame(folder, i, false, [&](QImage& picture) {
            if (stamp) drawStamp(picture, text);
        });
        if (!written) return false;
    }
    return true;
}

}  // namespace zem
