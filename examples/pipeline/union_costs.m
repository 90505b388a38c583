function cost = union_costs(EDGES, NODES, HIST_COLUMNS)
% UNION_COSTS  For each row of EDGES (ids of rows of NODES), how much the
%   squared colour deviation within regions grows when its two regions
%   unite: |A| |B| / (|A| + |B|) times the squared distance of their mean
%   colours. The means are those of the L*, a* and b* histograms (the first
%   three of HIST_COLUMNS), in bins, over the sizes in NODES column 2.
a = EDGES(:, 1);
b = EDGES(:, 2);
sizes = NODES(:, 2);
cost = zeros(size(EDGES, 1), 1);
for c = 1:3
  centres = (1:HIST_COLUMNS(c, 2) - HIST_COLUMNS(c, 1) + 1)' - 0.5;
  mean_bin = NODES(:, HIST_COLUMNS(c, 1):HIST_COLUMNS(c, 2)) * centres;
  cost = cost + (mean_bin(a) - mean_bin(b)) .^ 2;
end
cost = cost .* sizes(a) .* sizes(b) ./ (sizes(a) + sizes(b));
end
