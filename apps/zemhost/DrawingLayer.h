// One layer of the drawing: a name, the material objects on it use "by layer", a display colour
// and whether it is on. Plain value type owned by the Drawing.
#pragma once

#include <QColor>
#include <QString>

struct DrawingLayer {
    QString name;
    QString material;
    QColor color{200, 200, 200};
    bool on = true;
};
