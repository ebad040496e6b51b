#pragma once

#include <QPoint>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

// Runs script in the page and waits for its result; an invalid value when none comes.
inline QVariant RunScript(QWebEnginePage* page, const QString& script) {
    // The result may come after the wait has given up.
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, 5000)) {
        return QVariant();
    }
    return **result;
}

// Clicks the middle of the page's element with the mouse, as a user would.
inline bool ClickElement(QWebEngineView& view, const QString& id) {
    const QVariantList box =
        RunScript(view.page(),
                  QStringLiteral("(() => { const r = document.getElementById('%1')"
                                 ".getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2];"
                                 " })()")
                      .arg(id))
            .toList();
    if (box.size() != 2) {
        return false;
    }
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                      QPoint(box.at(0).toInt(), box.at(1).toInt()));
    return true;
}
