#pragma once

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

// A print job's pages laid out on one printer's paper: how many there are is known before any
// is painted, and each page is painted on its own, so that a preview paints the pages looked
// at and printing paints them one after another.
class PrintPages {
public:
    virtual ~PrintPages() = default;
    // The pages counted so far: all of them once counted() is true.
    virtual int count() const = 0;
    // A long report counts its first pages at once and the rest a part at a time, so that its
    // first page shows before the last is counted.
    virtual bool counted() const { return true; }
    // Counts further pages for about the given time; true once every page is counted.
    virtual bool countMore(int milliseconds)
    {
        (void)milliseconds;
        return true;
    }
    // Paints the page (from 0) with the painter's origin at the printable area's corner, in the
    // printer's device pixels. The painter's device resolves fonts at the printer's resolution
    // (the printer itself, or an image given that resolution).
    virtual void paint(QPainter& painter, int index) const = 0;
};

// A rich-text document's pages, as the document prints: laid out on the printer's page with
// margins of 2 cm and numbered at the foot, unless the document has a page size of its own
// (a receipt laid out on its paper), which is then drawn to fill the printer's page. The
// document is copied; the source may go.
std::unique_ptr<PrintPages> documentPages(const QTextDocument& document, QPrinter& printer);
