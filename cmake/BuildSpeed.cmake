# Build-time budget: a cold build on a 2-core machine must stay far inside CI's limit.
find_program(OBK_CCACHE ccache)
if(OBK_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${OBK_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${OBK_CCACHE}")
endif()

find_program(OBK_MOLD mold)
if(OBK_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

if(OBK_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)
endif()

# Precompiled headers: only heavy, stable Qt headers.
set(OBK_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QTimer> <QtCore/QLoggingCategory>
    <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QFile>
    <QtCore/QDir> <QtCore/QPointer> <QtCore/QSettings>)
