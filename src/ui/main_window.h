// The main window. For now a plain window so that start-up and close run end to end.
#pragma once

#include <QMainWindow>

class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
};
