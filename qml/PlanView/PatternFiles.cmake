# The pattern editors and map visuals of module "Orbisk.PlanView", loaded through each pattern's
# `editorQml` and `mapVisualQML`.
qt_target_qml_sources(orbisk_qml_planview
    QML_FILES
        CameraCalcCamera.qml
        CameraCalcGrid.qml
        CorridorScanEditor.qml
        CorridorScanMapVisual.qml
        FWLandingPatternEditor.qml
        FWLandingPatternMapVisual.qml
        LandingPatternEditor.qml
        LandingPatternMapVisual.qml
        StructureScanEditor.qml
        StructureScanMapVisual.qml
        SurveyItemEditor.qml
        SurveyMapVisual.qml
        TransectStyleComplexItemEditor.qml
        TransectStyleMapVisuals.qml
        TransectStyleShapeVisuals.qml
        VTOLLandingPatternEditor.qml
        VTOLLandingPatternMapVisual.qml)
