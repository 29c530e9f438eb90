#pragma once

// The entry point of the module "progress" (libsumquill_progress.so), declared
// once for the module that defines it and the program that loads it.

#include "ProgressSetup.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class History;
class QWidget;

// The progress window over `history`, modal over `parent`, in the words of
// `lines`, with the children, gate and practice of `setup`.
extern "C" Q_DECL_EXPORT void SumquillShowProgress(QWidget* parent, History* history,
                                                   const QStringList* lines,
                                                   const ProgressSetup* setup);
