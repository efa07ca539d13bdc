#pragma once

#include "frame/platformservices.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Platform services for window tests: counts beeps, records what would have been
// shown or opened, and answers file dialogs from a list the test fills.
class FakePlatform : public PlatformServices
{
public:
    FakePlatform() { setPlatform(this); }
    ~FakePlatform() override { setPlatform(nullptr); }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    void beep() override { ++beeps; }
    QDateTime now() const override { return clock; }
    QMessageBox::StandardButton confirm(QWidget*, const QString&, const QString& question) override
    {
        questions << question;
        return answer;
    }
    QMessageBox::StandardButton confirmRisk(QWidget*, const QString&,
                                            const QString& question) override
    {
        questions << question;
        return answer;
    }
    QString chooseFile(QWidget*, const FileDialogSettings& settings) override
    {
        dialogs << settings;
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override
    {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return urlsOpen;
    }
    void showError(QWidget*, const QString&, const QString& text) override { errors << text; }
    void withdrawError() override { ++withdrawn; }

    int takeBeeps()
    {
        const int n = beeps;
        beeps = 0;
        return n;
    }

    int beeps = 0;
    QDateTime clock;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList questions;
    QStringList fileAnswers; // an empty entry cancels the dialog
    QList<FileDialogSettings> dialogs;
    QStringList folderAnswers; // an empty entry cancels the dialog
    QList<QUrl> urls;
    bool urlsOpen = true; // whether a program takes what openUrl is given
    QStringList errors;
    int withdrawn = 0; // calls of withdrawError
};
