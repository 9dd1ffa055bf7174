#include "app/view/WindowTitle.h"

#include "app/model/MainModel.h"

#include <QFileInfo>

namespace app {

QString WindowTitle::photoName(const MainModel& model) {
    if (!model.sourceData()) return {};
    // A picked photo brings its promise; the sample comes as pixels alone.
    if (!model.currentPromise) return SAMPLE_PHOTO;
    const QString file = QFileInfo(model.currentPromise->file).fileName();
    return file.isEmpty() ? UNNAMED_PHOTO : file;
}

QString WindowTitle::compose(const QString& photoName, bool unsaved) {
    if (photoName.isEmpty()) return APP_NAME;
    const QString title = photoName + QStringLiteral(" \u2014 ") + APP_NAME;
    return unsaved ? QStringLiteral("\u2022 ") + title : title;
}

} // namespace app
