// Renders a sun study: the WalkAbout view again and again while the document's sun moves through
// one day in steps of minutes (daily) or through the year in steps of days at a fixed time
// (seasonal), each frame written as a numbered PNG file, optionally stamped with its date and
// time. The sun's flags, date, time and daylight-saving setting are restored afterwards, also
// when a frame does not finish. Settings come from the sun-study members of the record.
// UI thread; holds it from start to end.
#pragma once

#include "navigation/production/ProductionRun.h"

#include <QDateTime>
#include <QString>

class CNavInfo;

namespace zem {

class SunStudyRun {
public:
    explicit SunStudyRun(ProductionTarget target);

    // Renders the frames from m_SunStartFrame - 1 while below both the frame count and
    // m_SunMaxFrame. False when the run ended early (a frame did not finish or was not written).
    bool render();

    // Frames of a study: daily minutes / step + 1, seasonal days / step + 1.
    static int frameCount(const CNavInfo& info);
    // The moment of frame `index`, on the 2009 calendar (a year without 29 February).
    static QDateTime frameMoment(const CNavInfo& info, int index);
    // "MM/DD hh:mm" of a moment.
    static QString stampText(const QDateTime& moment);
    // Draws the stamp in red at the top-left corner of the picture.
    static void drawStamp(QImage& picture, const QString& text);

    int framesWritten() const { return m_run.framesWritten(); }
    // The closing message of a run that `complete`d or ended early.
    void summarize(bool complete) const;

private:
    ProductionRun m_run;
};

}  // namespace zem
