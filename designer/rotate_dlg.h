#pragma once

#include <QDialog>

#include <array>

class QPushButton;

// "Rotation Origin": which of nine points of the selection's bounding
// rectangle a multiple selection turns about. The buttons stand in a 3 x 3
// square; the chosen one shows "X". Origins are numbered in reading order,
// 0 top left to 8 bottom right.
class CRotateDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CRotateDlg(QWidget* parent = nullptr);
    ~CRotateDlg() override;

    // The chosen point, 0 to 8; 0 until another button is clicked.
    int Origin = 0;
    // The button that shows the mark.
    QPushButton* MarkedButton = nullptr;

    // The button of an origin (0 to 8), in reading order.
    QPushButton* OriginButton(int origin) const;
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    // Moves the mark to the button of origin.
    void onOriginClicked(int origin);

    std::array<QPushButton*, 9> m_buttons{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
