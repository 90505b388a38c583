function features = voxel_features(video, flow, p)
% VOXEL_FEATURES  What the voxel stage compares: height x width x frames x
%   channels, the L*a*b* colour / 100 of each frame of VIDEO blurred by
%   P.SIGMA, then, with P.FLOW_WEIGHT > 0, P.FLOW_WEIGHT times FLOW
%   (video_flow's x and y motion). Filled frame by frame: no whole-clip
%   temporaries beside FEATURES itself.
[H, W, ~, T] = size(video);
features = zeros(H, W, T, 3 + 2 * (p.FLOW_WEIGHT > 0));
for t = 1:T
  smoothed = rgb_to_lab(reshape(smooth_frames(video(:, :, :, t), p.SIGMA), [], 3));
  features(:, :, t, 1:3) = reshape(smoothed, H, W, 1, 3) / 100;
end
if p.FLOW_WEIGHT > 0
  for c = 1:2
    features(:, :, :, 3 + c) = p.FLOW_WEIGHT * flow(:, :, :, c);
  end
end
end
