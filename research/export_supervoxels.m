function export_supervoxels(input_file, output_file)
% EXPORT_SUPERVOXELS  The supervoxel level of segment_video on the clip in
%   INPUT_FILE (a MAT file holding `video`, height x width x 3 x frames RGB
%   in [0, 1]), with the voxel features it was made from and its region
%   graph, written to OUTPUT_FILE (MAT v7) for research/level_prototype.py:
%     labels       height x width x frames, 1 to count
%     features     height x width x frames x channels: smoothed Lab / 100,
%                  then FLOW_WEIGHT times the flow (as segment_video has them)
%     NODES, EDGES, HIST_COLUMNS   build_region_graph's region graph
%   The same steps as the top of segment_video (the defaults), stopped before
%   the region levels; the pipeline and the plug-ins must be on the path.
data = load(input_file);
video = data.video;
p = segmentation_defaults();
flow = video_flow(video, p.FLOW_WINDOW);
features = voxel_features(video, flow, p);
[labels, count, extents] = supervoxels(features, p);
[EDGES, NODES, NODESPARENTS, HIST_COLUMNS] = build_region_graph(labels, count, extents, video, flow, p);
labels = int32(labels);
features = single(features);
save('-v7', output_file, 'labels', 'count', 'features', 'NODES', 'EDGES', 'HIST_COLUMNS');
end
