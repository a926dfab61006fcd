#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// One node of a TreeModel: the value it was built from, its "id" as text,
// a link to its parent (not owning; null for the root) and its children.
struct TreeNode
{
    QString id;
    QVariant data;
    TreeNode* parent = nullptr;
    QVector<std::shared_ptr<TreeNode>> children;
};
