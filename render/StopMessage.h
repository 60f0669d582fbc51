// The small borderless note shown while a stop waits for the end of the current pass.
#pragma once

#include <QWidget>

class QLabel;

class StopMessage : public QWidget {
    Q_OBJECT
public:
    explicit StopMessage(QWidget* owner = nullptr);

    QLabel* label1 = nullptr;
    QLabel* label2 = nullptr;
};
