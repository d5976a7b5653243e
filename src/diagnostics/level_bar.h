#pragma once

#include <QPixmap>
#include <QWidget>

namespace kestrova {

// VUMeter: a 140 x 16 segmented bar picture shown from its left end over the current length,
// clipped, never scaled. The length is kept in twips (15 per pixel, 2100 for the whole bar).
class LevelBar : public QWidget {
    Q_OBJECT
public:
    explicit LevelBar(QWidget* parent = nullptr);
    void setBarTwips(int twips);
    int barTwips() const { return m_twips; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    int m_twips = 0;
};

} // namespace kestrova
