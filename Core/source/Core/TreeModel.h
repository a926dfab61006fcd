#pragma once

#include <Core/CoreExport.h>
#include <Core/TreeNode.h>

#include <QAbstractItemModel>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>

#include <set>

// An item model for tree views in QML, built from nested maps with an
// optional "id" and an optional list "children". The other keys of the maps
// become the role names, numbered from 0 in ascending order of the names;
// a role's value is the node's map entry of that name. One column.
class SORVAN_CORE_EXPORT TreeModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList data READ treeData WRITE setTreeData)

public:
    explicit TreeModel(QObject* parent = nullptr);
    ~TreeModel() override;

    QVariantList treeData() const { return m_data; }
    // Replaces the whole tree.
    void setTreeData(const QVariantList& data);

    // Adds a node built from data as the last child of the first node with
    // parentId in depth-first order, or at the top level when there is none.
    Q_INVOKABLE void addNode(QVariantMap data, QString parentId);
    Q_INVOKABLE void removeNode(QString id);
    Q_INVOKABLE QModelIndex findNode(QString id) const;
    Q_INVOKABLE int getNumberOfChildren(QString id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    using NameSet = std::set<QString>;

    static std::shared_ptr<TreeNode> buildNode(const QVariant& value, TreeNode* parent, NameSet& names);
    static TreeNode* findIn(const TreeNode& start, const QString& id);
    TreeNode* nodeOf(const QModelIndex& index) const;
    static int rowOf(const TreeNode& node);

    QVariantList m_data;
    std::shared_ptr<TreeNode> m_root;
    QHash<int, QByteArray> m_roleNames;
};
