// Stand-ins for the main window and the project editors, as the settings see them.
#pragma once

#include "core/settings.h"

#include <QStringList>

#include <utility>
#include <vector>

// Tests set state, maximized and language beforehand, then read applied and problems afterwards.
struct FakeMainWindow : ISettingsMainWindow {
    State state{QRect(10, 20, 1219, 784), 210, 300};
    bool maximized = false;
    QString language = QStringLiteral("Русский");
    int applied = 0;
    QStringList problems;

    State SettingsState() const override { return state; }
    void ApplySettingsState(const State& s) override
    {
        state = s;
        // Counts the calls, so a test can tell whether the settings pushed a state back at all.
        ++applied;
    }
    bool SettingsMaximized() const override { return maximized; }
    QString SettingsLanguage() const override { return language; }
    // Problems are collected in order instead of being shown.
    void ShowSettingsProblem(const QString& text) override { problems << text; }
};

// Files are kept as (data, checked) pairs. FileAt and FileChecked use at(), so an index out of
// range throws.
struct FakeEditor : ISettingsProjectEditor {
    explicit FakeEditor(QString key) : key(std::move(key)) {}
    QString key;
    Options options;
    std::vector<std::pair<TFilesData, bool>> files;
    int cleared = 0;
    int focused = 0;

    QString MonitorKey() const override { return key; }
    Options ProjectOptions() const override { return options; }
    void ClearFiles() override
    {
        files.clear();
        // Counted apart from the list being empty, so a clear of an already empty list still
        // shows.
        ++cleared;
    }
    void AppendFile(const TFilesData& d, bool checked) override { files.emplace_back(d, checked); }
    int FileCount() const override { return int(files.size()); }
    const TFilesData& FileAt(int i) const override { return files.at(size_t(i)).first; }
    bool FileChecked(int i) const override { return files.at(size_t(i)).second; }
    void FocusFirstFile() override { ++focused; }

    // Fills the list directly, without counting as AppendFile would. The pause defaults to 15.
    void add(const QString& name, int type, bool checked, bool selected = false, int pause = 15)
    {
        TFilesData d;
        d.FileName = name;
        d.FileType = type;
        d.FileSelectedForShow = selected;
        d.PauseTime = pause;
        files.emplace_back(d, checked);
    }
};
