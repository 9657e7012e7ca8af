// Draws built report pages with Qt: on the preview, on a printer, into a PDF.
#pragma once

#include <QString>

#include "platform/RMPages.h"

class QPainter;
class QPagedPaintDevice;

namespace report {

// Paints `page` with its top left corner at the painter's origin, `dotsPerMm` device dots to a millimetre.
void PaintPage(QPainter& painter, const TRMPage& page, double dotsPerMm);

// Prints every page on `device` (a printer or a PDF writer), each on a sheet of its own size.
void PaintReport(const TRMPreparedReport& report, QPagedPaintDevice& device);

// Writes the report as a PDF file (the fonts embedded as subsets); Exception when it cannot be written.
void WritePdf(const TRMPreparedReport& report, const QString& file);

}  // namespace report
