#pragma once

#include "platform/fs/Url.h"

#include <QFileDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// A non-native file dialog in which a package (a folder whose name carries the package extension) is
// one item: double-clicking it or pressing Return on it chooses it instead of entering it, as the
// default button would. Linux file dialogs know no packages, so the dialog does this itself.
//
// The completion runs exactly once, on the GUI thread: with the answer when the dialog ends with its
// default button, with none when it is cancelled, closed or destroyed first.
class PackageFileDialog : public QFileDialog {
public:
    using Completion = std::function<void(std::optional<Url>)>;

    PackageFileDialog(const std::string& packageExtension, Completion);
    ~PackageFileDialog() override;

    void accept() override;
    void done(int result) override;

protected:
    bool isPackage(const QString& path) const;
    // The default button's title.
    void setPrompt(const QString&);
    // The path as it names the package the user means: the extension added unless it is there.
    QString withPackageExtension(const QString& path) const;
    // Ends the dialog with the path as its answer.
    void finishWith(const QString& path);
    // What the default button does with the selected path; also what choosing a package item does.
    virtual void acceptPath(const QString& path) = 0;

private:
    bool eventFilter(QObject*, QEvent*) override;
    void keepPromptOnPackagesLater();

    QString m_prompt;

    QString m_packageExtension;
    Completion m_completion;
    std::optional<Url> m_chosen;
};

// The dialogs a panel has up. They end (cancelled) when the panel goes away, so no completion
// outlives the one who asked.
class PackageFileDialogs {
public:
    PackageFileDialogs() = default;
    ~PackageFileDialogs();
    PackageFileDialogs(const PackageFileDialogs&) = delete;
    PackageFileDialogs& operator=(const PackageFileDialogs&) = delete;

    // Shows the dialog free-standing and returns at once; it deletes itself when it ends.
    void open(PackageFileDialog*);

private:
    std::vector<QPointer<PackageFileDialog>> m_dialogs;
};

}
