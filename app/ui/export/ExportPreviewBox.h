#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace kestrovane {

// The preview of a screenshot export in the sheet: a card 168 points high whose width follows the
// preview's aspect (at most 492), and on it, inset by 4, the picture fitted inside with its own
// aspect, or a well with a photo symbol while there is no picture yet.
class ExportPreviewBox final : public QWidget {
public:
    static constexpr qreal cardRadius = 14;
    static constexpr qreal pictureInset = 4;
    static constexpr qreal pictureRadius = 10;

    explicit ExportPreviewBox(QWidget* parent = nullptr);

    // The picture (its size is its pixel size) and the aspect of the box.
    void setPicture(std::shared_ptr<const QImage>, double aspect);
    const std::shared_ptr<const QImage>& picture() const { return m_picture; }
    // Where the picture is drawn: fitted inside the inset area, centred.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const QImage> m_picture;
};

}
