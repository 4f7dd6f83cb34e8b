#pragma once

class QWidget;

namespace quarvel {

class ResultReport;

// "Aperçu": the printed result in the report engine's own preview, from which the user
// prints; everything it holds is freed when it closes.
class TfrmReport
{
public:
    static void preview(ResultReport &report, QWidget *parent);
};

}  // namespace quarvel
