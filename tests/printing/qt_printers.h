#pragma once

#include "support/print_to.h"

#include <QString>
#include <QStringList>
