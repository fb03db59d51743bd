#pragma once

#include "platform/colorref.h"

// The user preferences the element base reads.
class PreferenceService
{
public:
    virtual ~PreferenceService() = default;
    // GeneralPreferences "RotationAngle": the rotation step in radians.
    virtual double RotationAngle() const { return m_rotation; }
    virtual void SetRotationAngle(double radians) { m_rotation = radians; }
    // GeneralPreferences "VariableOutline".
    virtual COLORREF VariableOutlineColour() const { return RGB(255, 0, 0); }
    // GeneralPreferences "UndoLevels": the undo steps kept.
    virtual int UndoLevels() const { return 50; }
    // ImagePreferences "ConstrainStretching": new pictures keep their shape.
    virtual int ConstrainStretching() const { return 1; }
    // GeneralPreferences "StoreRelativePaths": label files name the files
    // they use relative to the label.
    virtual bool StoreRelativePaths() const { return false; }

private:
    double m_rotation = 1.570796326795;
};

// The one in force; a setter given nullptr restores the default.
namespace services {
PreferenceService& preferences();
void setPreferences(PreferenceService* s);
} // namespace services
