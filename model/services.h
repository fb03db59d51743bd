#pragma once

// What the element model asks of the rest of the label programs: the window
// that shows the label, the printer, the paper stock, guides, preferences,
// undo, the database link and the progress dialog, plus the hooks of the
// element classes that live in their own subsystems (text, tables, barcodes,
// prices). Each service has a default that answers "not available" until its
// subsystem installs the real one, so the model runs headless on its own.
// Each service has its own header: include the one you use, never this one.
// This header gathers them all for services.cpp, which defines the accessors;
// a header that only passes a LabelWindow along declares the class instead.

#include "model/database_service.h"
#include "model/element_hooks.h"
#include "model/guide_service.h"
#include "model/label_window.h"
#include "model/paper_service.h"
#include "model/preference_service.h"
#include "model/printer_service.h"
#include "model/progress_sink.h"
#include "model/undo_service.h"
#include "model/variable_service.h"
#include "platform/colorref.h"
