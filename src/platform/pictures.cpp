#include "pictures.h"

#include <QFileInfo>

void AddPicture(QIcon &icon, const QString &path, QIcon::Mode mode)
{
    icon.addFile(path, {}, mode);
    const QFileInfo file(path);
    const QString stem = file.path() + u'/' + file.completeBaseName();
    for (const QString &scale : {u"@1.5x"_qs, u"@2x"_qs, u"@3x"_qs}) {
        const QString copy = stem + scale + u'.' + file.suffix();
        if (QFileInfo::exists(copy))
            icon.addFile(copy, {}, mode);
    }
}
