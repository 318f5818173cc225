#pragma once

#include <QLayout>

#include <functional>
#include <vector>

namespace kestrovane {

// Shows the first of its widgets whose ideal width fits the width it is given, and hides the others;
// when none fits, the last one, which should be able to shrink (a scroll view). The shown widget keeps
// its ideal height and is centred. Its ideal size is the first widget's, its minimum the last's.
class FirstFitLayout final : public QLayout {
public:
    // Told the index of the widget shown whenever it changes.
    explicit FirstFitLayout(std::function<void(std::size_t)> onChoice = {}, QWidget* parent = nullptr);
    ~FirstFitLayout() override;

    // The layout takes the widget into its parent.
    void addAlternative(QWidget*);
    std::size_t chosen() const { return m_chosen; }
    // The widget that would show at that width.
    std::size_t choiceFor(int width) const;

    void addItem(QLayoutItem*) override;
    QLayoutItem* itemAt(int) const override;
    QLayoutItem* takeAt(int) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect&) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<QLayoutItem*> m_items;
    std::size_t m_chosen = 0;
    std::function<void(std::size_t)> m_onChoice;
};

}
