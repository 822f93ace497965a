#pragma once
// The default settings files the program ships. They lie in the start folder (the run script puts them there)
// and the main window's creation copies each into the "uls" folder when the copy there is missing. Their
// contents are made here from the record layouts, so the shipped files are exactly these bytes; the copies in
// src/shell/start/defaults/ are checked against them by the tests.

#include <QByteArray>
#include <QList>
#include <QString>

struct ShippedFile {
    QString name; // as spelled in the start folder: "formfont.fnt", "SetEm.qvs", ...
    QByteArray contents;
};

// Every shipped file, in the order of the default settings table.
QList<ShippedFile> ShippedDefaultFiles();

// Writes every shipped file into folder (existing files are replaced). False (and *error) on the first
// failure.
bool WriteShippedDefaults(const QString &folder, QString *error = nullptr);
